# Sourced by the build scripts: compile through ccache when it is installed, with paths taken
# relative to the checkout, so that a second build (another folder, a fresh clone) reuses the
# objects of the first. CMake reads the launcher from the environment at the first configure.
if command -v ccache > /dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
fi
