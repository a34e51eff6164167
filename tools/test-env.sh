# Sourced by the test and run scripts: the environment that tests with windows, web pages and
# sound expect on a machine without a display or a sound card.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# The fixed set of fonts every test draws with, whatever else the machine has (CTest sets it on
# each test too).
export FONTCONFIG_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/fixtures/fonts/fonts.conf"
