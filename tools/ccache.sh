# Sourced by the build scripts after they change to the source root: ccache
# hashes paths below the source root relative to the build folder and leaves
# the working folder out of the hash, so that a second clone of the project
# on the same machine compiles from the objects the first one cached.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd -P)}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The test executables use precompiled headers, which ccache caches only
# when it may ignore the headers' times and the compiler's time macros.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
