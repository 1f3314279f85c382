# cmake -DSOURCE=... -DDESTINATION=... -P CopyIfExists.cmake: copies SOURCE to DESTINATION
# when SOURCE exists (and differs); does nothing otherwise.
if(EXISTS "${SOURCE}")
  file(COPY_FILE "${SOURCE}" "${DESTINATION}" ONLY_IF_DIFFERENT)
endif()
