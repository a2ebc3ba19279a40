#!/usr/bin/env bash
# Makes velmo-converter.png, the picture of our own entry in the bundled
# product list: a screenshot of the built application under Xvfb with three
# clips made by ffmpeg, scaled to the slide's 600 by 375 pixels.
# Run by hand after a build:  resources/app/products/make-screenshot.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build}
velmo=$(cd "$build" && pwd)/bin/velmo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"/{home,config/Velmo,data,cache,run,clips,out/Video,out/Audio}
chmod 700 "$work/run"
# The product window stays closed; the output folders are the work folder's.
printf '[General]\nShowProductsStartUpKey=false\nAppVideoOutputFolderKey=%s\nAppAudioOutputFolderKey=%s\n' \
  "$work/out/Video" "$work/out/Audio" > "$work/config/Velmo/Velmo Converter.ini"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=30:duration=12 -f lavfi -i sine=frequency=440:duration=12 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/clips/Holiday by the sea.mp4"
ffmpeg -v error -f lavfi -i smptebars=size=1920x1080:rate=25:duration=95 -c:v libx264 -pix_fmt yuv420p \
  "$work/clips/Interview take 2.mov"
ffmpeg -v error -f lavfi -i sine=frequency=220:duration=184 -c:a libmp3lame "$work/clips/Morning podcast.mp3"

cat > "$work/shoot.sh" <<'INNER'
#!/bin/sh
"$VELMO" "$@" >/dev/null 2>&1 &
pid=$!
sleep 8
import -window root "$SHOT"
kill $pid
wait $pid || true
INNER
chmod +x "$work/shoot.sh"
env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  XDG_RUNTIME_DIR="$work/run" VELMO="$velmo" SHOT="$work/screen.png" \
  xvfb-run -a -s "-screen 0 1280x900x24" "$work/shoot.sh" "$work"/clips/*
# The main window sits at the top left of the bare screen, 960 by 600.
convert "$work/screen.png" -crop 960x600+0+0 +repage -resize 600x375 -strip "$here/velmo-converter.png"
