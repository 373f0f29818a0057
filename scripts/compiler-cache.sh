# Sourced by the build scripts after they set $root: compile through ccache when it is there,
# with paths taken relative to the repository so that the build folders (the app, the
# sanitizer and fuzz builds, the package builds of the tests) share one cache.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  # Builds with debug information would otherwise be cached per build folder; with the
  # paths made relative above, another clone's build folder can take them as they are.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
