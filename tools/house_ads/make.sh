#!/bin/sh
# The game's own promotional pictures, shown when no ad server fills a
# placement. Run from the repository root: tools/house_ads/make.sh
set -eu
out=content/ads
font=content/fonts/DejaVuSans-Bold.ttf
balls=content/Sprites/Balls
mkdir -p "$out"

convert -size 1280x720 gradient:'#2a1745'-'#0b0814' \
  \( "$balls/ball1.png" -resize 150x150 \) -geometry +205+300 -composite \
  \( "$balls/ball2.png" -resize 150x150 \) -geometry +385+300 -composite \
  \( "$balls/ball3.png" -resize 150x150 \) -geometry +565+300 -composite \
  \( "$balls/ball4.png" -resize 150x150 \) -geometry +745+300 -composite \
  \( "$balls/ball5.png" -resize 150x150 \) -geometry +925+300 -composite \
  -font "$font" -fill '#ffb347' -pointsize 84 -gravity north -annotate +0+90 'EMBERBALL' \
  -fill white -pointsize 40 -annotate +0+500 'Five balls. Pick yours in the Store.' \
  -strip "$out/house_balls.png"

convert -size 1280x720 gradient:'#ff7a18'-'#3b0a45' \
  -fill '#00000055' -draw 'rectangle 0,430 1280,720' \
  -font "$font" -fill white -pointsize 84 -gravity north -annotate +0+110 'FOUR WORLDS' \
  -fill '#ffe0a3' -pointsize 44 -annotate +0+250 '39 levels, one final boss' \
  -fill white -pointsize 40 -annotate +0+520 'Catch fire. Burn through them all.' \
  -strip "$out/house_worlds.png"
