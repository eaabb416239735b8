# Sourced by the sanitizer and fuzz steps: the CMake options their builds
# share, in the array `extra` (ccache where installed, the host's files where
# TRELLAN_TESTDATA_DIR names them).
extra=()
if command -v ccache >/dev/null; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ -n "${TRELLAN_TESTDATA_DIR:-}" ]; then
  extra+=("-DTRELLAN_TESTDATA_DIR=$TRELLAN_TESTDATA_DIR")
fi
