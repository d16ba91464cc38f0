# vk_configure DIR [cmake args...]: configures a build folder.
vk_configure() {
    local dir="$1"
    shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@" >/dev/null
    # AUTOMOC keeps an old header list when a glob gains a header: start its
    # generated files afresh whenever the set of headers changes.
    local headers
    headers="$(find src sim -name '*.h' | sort | md5sum)"
    if [[ "$(cat "$dir/.vk-headers" 2>/dev/null)" != "$headers" ]]; then
        find "$dir" -maxdepth 4 -type d -name '*_autogen' -prune -exec rm -rf {} +
        echo "$headers" >"$dir/.vk-headers"
    fi
}
