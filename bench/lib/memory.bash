# Memory of a process as the machine pays it, in KiB, for the figure scripts:
#   rss  resident pages, shared or not (what `top` shows)
#   pss  each resident page divided by the number of processes that map it
#   uss  the pages only this process holds: Private_Clean + Private_Dirty + Swap
# A page of a shared library counts in RSS whole and in USS not at all, so a figure that
# falls in RSS alone (pages dropped that the page cache keeps anyway) has not saved anything.

# Prints "rss pss uss" of process $1, or "0 0 0" once it is gone.
memory_kib() {
    awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2} /^Swap:/ {u += $2}
         END {print (r ? r : 0), (p ? p : 0), (u ? u : 0)}' "/proc/$1/smaps_rollup" 2>/dev/null \
        || echo "0 0 0"
}

# "RSS a MiB, PSS b MiB, USS c MiB" of process $1.
memory_text() {
    local rss pss uss
    read -r rss pss uss <<<"$(memory_kib "$1")"
    awk -v r="$rss" -v p="$pss" -v u="$uss" 'BEGIN {printf "RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB", r / 1024, p / 1024, u / 1024}'
}
