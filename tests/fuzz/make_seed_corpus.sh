#!/usr/bin/env bash
# Makes the fuzz targets' seed corpus in the folder given: packed bitmaps as
# painting programs write them (ImageMagick's BMP files of several depths and
# header versions, without their 14-byte file header), and window property
# values as clients set them, in the window property target's input form.
set -euo pipefail
out=${1:?usage: make_seed_corpus.sh FOLDER}
mkdir -p "$out/packed_bitmap" "$out/window_property"

# ImageMagick's built-in 70 x 46 photograph, written as: format, then options.
# Its 40-byte-header RGB565 file states bit fields without their masks, a
# near miss worth mutating; RLE and the OS/2 header are refused forms.
bitmaps=(
    "1bit:BMP3:-monochrome"
    "4bit:BMP3:-colors 12 -type Palette -compress None"
    "8bit:BMP3:-colors 200 -type Palette -compress None"
    "8bit-rle:BMP3:-colors 200 -type Palette -compress RLE"
    "16bit-565-masks-missing:BMP3:-define bmp:subtype=RGB565"
    "16bit-565-v5:BMP:-define bmp:subtype=RGB565"
    "16bit-555-v5:BMP:-define bmp:subtype=RGB555"
    "24bit:BMP3:-type TrueColor"
    "24bit-v5:BMP:-type TrueColor"
    "32bit:BMP3:-alpha on -define bmp3:alpha=true"
    "32bit-v5:BMP:-alpha on -type TrueColorAlpha"
    "24bit-os2:BMP2:-type TrueColor"
)
convert=/usr/bin/convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in "${bitmaps[@]}"; do
    IFS=: read -r name format options <<<"$entry"
    # shellcheck disable=SC2086 # the options are words
    "$convert" rose: $options "$format:$work/$name.bmp"
    tail -c +15 "$work/$name.bmp" >"$out/packed_bitmap/$name.dib"
done

# Window property values: decoder (0 root pixmap, 1 transient-for, 2 name,
# 3 class), type (0xFF: UTF8_STRING), format, bytes left, item count
# (0xFFFFFFFF: all the bytes), then the bytes; format-32 items are 8-byte
# longs.
property() { printf "$2" >"$out/window_property/$1"; }
property root-pixmap '\000\024\040\000\001\000\000\000\001\000\100\000\000\000\000\000'
property transient-for '\001\041\040\000\001\000\000\000\007\000\240\001\000\000\000\000'
property name-utf8 '\002\377\010\000\377\377\377\377Terminal \342\200\223 caf\303\251'
property name-latin1 '\002\037\010\000\377\377\377\377caf\351 au lait'
property class '\003\037\010\000\377\377\377\377xterm\000XTerm\000'
property class-unterminated '\003\037\010\000\377\377\377\377gimp\000Gimp'
