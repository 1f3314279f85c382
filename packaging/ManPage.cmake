# Writes the manual page of folioscope-cli from its own --help texts, so the two stay in step:
# help2man turns the main help into the page, and each command's help is added as a section.
#   cmake -DCLI=<folioscope-cli> -DHELP2MAN=<help2man> -DVERSION=<v> -DOUTPUT=<page.1>
#         -DWORK=<folder> -P ManPage.cmake
set(include_file ${WORK}/folioscope-cli.h2m)
set(commands "")
foreach(command structure report bookmarks csv)
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed")
  endif()
  # The program's footer (the usage of every command) is in the main help already.
  string(FIND "${help}" "Usage of the commands:" footer)
  if(footer GREATER 0)
    string(SUBSTRING "${help}" 0 ${footer} help)
  endif()
  # Backslashes and leading dots or quotes would be read as roff requests.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND commands ".SS ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE ${include_file} "[COMMANDS]\n${commands}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1
          "--name=inspect PDF files without rendering them" "--version-string=${VERSION}"
          --include=${include_file} --output=${OUTPUT} ${CLI}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${CLI}")
endif()
# The usage lines are one per command, as --help shows them: unfilled.
file(READ ${OUTPUT} page)
string(REPLACE ".SS \"Usage of the commands:\"\n.IP\n" ".SS \"Usage of the commands:\"\n.IP\n.nf\n"
       page "${page}")
string(REPLACE "\n.PP\nExit status:" "\n.fi\n.PP\nExit status:" page "${page}")
file(WRITE ${OUTPUT} "${page}")
