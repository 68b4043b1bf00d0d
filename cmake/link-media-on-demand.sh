#!/usr/bin/env bash
# Runs the link of a program that loads the media libraries on first use (MediaOnDemand.cmake).
# When it fails because a media function has no entry point, says where to list it.
#   link-media-on-demand.sh LINK-COMMAND...
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>"$log"
status=$?
cat "$log" >&2
if [ $status -ne 0 ]; then
    missing=$(grep -o "undefined reference to \`\(av\|avio\|avcodec\|avformat\|avfilter\|avutil\|sws\|swr\|swscale\|swresample\|SDL\)[A-Za-z0-9_]*'" "$log" |
        sed "s/.*\`//; s/'$//" | sort -u)
    if [ -n "$missing" ]; then
        echo "error: this program loads FFmpeg and SDL on first use and can only call the" \
            "functions listed in src/media/ondemand/<library>.functions." >&2
        echo "  Add each of these to the list of the library it comes from:" $missing >&2
        echo "  (or configure with -DQUARN_MEDIA_ON_DEMAND=OFF to link the libraries)" >&2
    fi
fi
exit $status
