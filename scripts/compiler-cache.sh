# Sourced by the build scripts: compile through ccache when it is installed, with paths taken
# relative to the checkout, so that a second build (another folder, a fresh clone) reuses the
# objects of the first. CMake reads the launcher from the environment at the first configure.
# The builds carry debug information, for which ccache would also hash the folder each object
# is compiled in, so that no two checkouts could ever share an object; the debug information's
# compilation folder may then name the first checkout that compiled it.
if command -v ccache > /dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
  export CCACHE_NOHASHDIR=1
fi
