#!/bin/sh
# The enemies' voices in the world intros: speech from espeak-ng, reshaped
# with sox into creature voices, encoded as Ogg Vorbis.
#
#   tools/voices/make-voices.sh [OUT_DIR]     (default: content/Sounds/Voices)
#
# Each line below is one clip: name | espeak voice and speed | words | sox effects.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../../content/Sounds/Voices"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

while IFS='|' read -r name voice words effects; do
    case "$name" in '' | '#'*) continue ;; esac
    set -- $voice
    espeak-ng -v "$1" -s "$2" -p "$3" -w "$tmp/$name.raw.wav" "$words"
    # -D: no dither, so the same words always make the same samples.
    sox -D "$tmp/$name.raw.wav" -r 44100 -c 1 "$tmp/$name.wav" $effects norm -3
    oggenc --quiet --serial 1 -q 4 -o "$out/$name.ogg" "$tmp/$name.wav"
done <<'VOICES'
# The Cubes of the plains: a low, grinding machine voice.
world1Enemy|en-us 130 20|We will put out the Ember, flame by flame!|gain -8 pitch -500 overdrive 12 echo 0.8 0.7 40 0.4 bass 6
# The marsh Spikes: a thin hissing whisper.
world3Enemy|en 150 80|Sssso. The little flame has come to drown.|gain -8 pitch 300 tremolo 22 60 highpass 400 reverb 40
# The Void's master: slow, huge and far away.
world4Enemy1|en-gb 110 10|You have come far, spark. No further.|gain -8 pitch -700 reverb 80 50 100 echo 0.8 0.6 120 0.35
world4Enemy2|en-gb 105 10|My Void will swallow your Ember whole!|gain -8 pitch -800 overdrive 6 reverb 90 60 100 echo 0.8 0.6 160 0.4
VOICES
echo "voices written to $out"
