# The compiler cache's settings of the builds (sourced by build.sh and
# fuzz.sh). A clean clone anywhere finds what an earlier build of the same
# sources left in the cache: paths under the clone are hashed relative to it,
# and the build folder's own path is left out (a sanitizer report's file
# names may then start at the folder of the clone that filled the cache).
# The precompiled headers are only cached when ccache may trust them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
