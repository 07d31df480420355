#!/usr/bin/env bash
# Regenerates every sound clip of the game into assets/sounds/.
# Only needs sox and espeak-ng. Same tools + same script = same files,
# so a rerun only shows up in version control when a sound really changed.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
OUT="$ROOT/assets/sounds"
RATE=44100

for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_sounds: '$tool' not found" >&2; exit 1; }
done

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT"

# -R keeps noise and dither repeatable.
sx() { sox -R "$@"; }

# Intermediate parts are float so mixing never clips before the final gain.
F=(-r "$RATE" -c 1 -e floating-point -b 32)
t() { printf '%s/%s.wav' "$TMP" "$1"; }
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }

# syn NAME EFFECTS... : synthesise a part from nothing. The null input gets
# the rate too, or sox would synthesise at 48 kHz and resample.
syn() { local n=$1; shift; sx -r "$RATE" -c 1 -n "${F[@]}" "$(t "$n")" "$@"; }

# fx NAME SRC EFFECTS... : process part SRC into part NAME.
fx() { local n=$1 s=$2; shift 2; sx "$(t "$s")" "${F[@]}" "$(t "$n")" "$@"; }

# mix NAME PART[:VOL[:DELAY]]... : sum parts, each with its own volume and start time.
mix() {
  local n=$1 item p v d i=0; shift
  local args=()
  for item in "$@"; do
    IFS=: read -r p v d <<<"$item"
    v=${v:-1}; d=${d:-0}
    i=$((i + 1))
    sx "$(t "$p")" "${F[@]}" "$TMP/_m$i.wav" pad "$d" 0
    args+=(-v "$v" "$TMP/_m$i.wav")
  done
  if [ "${#args[@]}" -eq 2 ]; then
    sx "${args[@]}" "${F[@]}" "$(t "$n")"
  else
    sx -m "${args[@]}" "${F[@]}" "$(t "$n")"
  fi
  rm -f "$TMP"/_m*.wav
}

# cat_parts NAME PART... : play parts one after the other.
cat_parts() {
  local n=$1 p; shift
  local files=()
  for p in "$@"; do files+=("$(t "$p")"); done
  sx "${files[@]}" "${F[@]}" "$(t "$n")"
}

# finish PART CLIP [LEN] [PEAK_DB] : write the final 16-bit mono 44.1 kHz clip,
# padded/cut to exactly LEN seconds when given ("-" keeps the part's length).
# A few ms of fade at both ends stops clicks when the game cuts a sound in;
# the 20 Hz high-pass drops any DC left by short decaying sweeps.
finish() {
  local s=$1 clip=$2 len=${3:--} peak=${4:--3}
  local fit=(fade q 0.004 -0 0.012) want have
  if [ "$len" != - ]; then
    want=$(awk "BEGIN { printf \"%d\", $len * $RATE + 0.5 }")
    have=$(soxi -s "$(t "$s")")
    if [ "$have" -lt "$want" ]; then fit=(pad 0 "$((want - have))s"); else fit=(trim 0 "${want}s"); fi
    fit+=(fade q 0.004 "${want}s" 0.012)
  fi
  sx "$(t "$s")" -r "$RATE" -c 1 -e signed-integer -b 16 "$OUT/$clip.wav" \
    "${fit[@]}" highpass 20 gain -n "$peak"
}

# voice PART PITCH SPEED TEXT : espeak-ng line, trimmed of silence and softened.
voice() {
  local n=$1 pitch=$2 speed=$3 text=$4
  espeak-ng -v en+f3 -s "$speed" -p "$pitch" -w "$TMP/_voice.wav" "$text"
  sx "$TMP/_voice.wav" "${F[@]}" "$(t "$n")" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse \
    highpass 120 lowpass 7000 pad 0.02 0.04
}

# ---------------------------------------------------------------------------
# Effects

# bell: a hand bell swung three times. Slightly detuned pairs give the
# shimmer; upper partials die first like real metal.
strike() {
  local n=$1 f=$2
  syn "${n}_a" synth 3 sine "$f" sine mix "$(calc "$f*1.004")" fade l 0.002 3 3
  syn "${n}_b" synth 3 sine "$(calc "$f*2.76")" fade l 0.002 1.5 1.5
  syn "${n}_c" synth 3 sine "$(calc "$f*5.40")" fade l 0.002 0.8 0.8
  mix "$n" "${n}_a:0.5" "${n}_b:0.25" "${n}_c:0.08"
}
strike bell_s 988
mix bell_m bell_s:1:0 bell_s:0.8:0.3 bell_s:0.65:0.6
fx bell bell_m lowpass 5000 trim 0 1.2 fade q 0 1.2 0.25
finish bell bell 1.2

# beep: a rounded sine with a little octave; it eases off instead of
# holding full level, so the hundredth scan is still friendly.
syn beep_a synth 0.25 sine A5 sine mix A6 fade h 0.008 0.25 0.05 fade t 0 0.25 0.22
fx beep_b beep_a lowpass 3000
finish beep_b beep 0.25 -9   # a pure tone: quieter peak for the same loudness

# doorOpen: a wobbly rising creak then a small latch click.
syn door_creak synth 0.45 sawtooth 160/260 tremolo 28 70 fade h 0.08 0.45 0.12
fx door_creak2 door_creak gain -6 lowpass 1200 highpass 120
syn door_latch synth 0.06 noise sine mix 1800 fade l 0.001 0.06 0.055
fx door_latch2 door_latch bandpass 2200 1.2q lowpass 4000
mix door_open door_creak2:1:0 door_latch2:0.5:0.46
finish door_open doorOpen 0.6

# doorClose: a low soft thud and the latch catching just after.
syn dc_thud synth 0.4 sine 110/55 fade l 0.003 0.4 0.4
syn dc_noise synth 0.15 brownnoise fade l 0.002 0.15 0.15
fx dc_noise2 dc_noise lowpass 400
mix dc_hit dc_thud:1 dc_noise2:0.6 door_latch2:0.35:0.07
fx doorClose dc_hit lowpass 3000
finish doorClose doorClose 0.5

# play: a bright upward "bloop" with a tiny tick on top.
syn play_a synth 0.2 sine 500/1400 fade l 0.002 0.2 0.2
syn play_b synth 0.2 triangle 1000/2800 fade l 0.002 0.12 0.12
syn play_tick synth 0.01 sine 3000 fade q 0.001 0.01 0.008
mix play_m play_a:0.8 play_b:0.15 play_tick:0.15
fx play play_m lowpass 5000
finish play play 0.2

# home: a soft breath of air under two rising chime notes.
syn home_air synth 0.5 pinknoise fade h 0.2 0.5 0.3
fx home_air2 home_air lowpass 1800 highpass 300
syn home_n1 synth 0.5 sine G5 sine mix G6 fade l 0.005 0.5 0.5
syn home_n2 synth 0.35 sine C6 sine mix C7 fade l 0.005 0.35 0.35
mix home_m home_air2:0.25 home_n1:0.5 home_n2:0.5:0.15
fx home home_m lowpass 4500
finish home home 0.5

# cupboardOpen: shorter, woodier creak than the door.
syn cb_creak synth 0.5 sawtooth 230/330 tremolo 40 75 fade h 0.05 0.5 0.2
fx cupboardOpen cb_creak gain -6 bandpass 700 0.8q lowpass 1500
finish cupboardOpen cupboardOpen 0.5

# cupboardClose: a wooden knock with a little bounce of the door.
knock() {
  syn "${1}_t" synth 0.25 sine 320/260 sine mix 640 fade l 0.001 0.25 0.25
  syn "${1}_n" synth 0.05 noise fade l 0.001 0.05 0.05
  fx "${1}_n2" "${1}_n" bandpass 1200 1q
  mix "$1" "${1}_t:0.8" "${1}_n2:0.3"
}
knock cc_k
mix cc_m cc_k:1:0 cc_k:0.35:0.12
fx cupboardClose cc_m lowpass 2500
finish cupboardClose cupboardClose 0.4

# lightSwitch: a crisp but small plastic click.
syn ls_n synth 0.03 noise fade l 0.0005 0.03 0.03
fx ls_n2 ls_n bandpass 3000 1q
syn ls_t synth 0.02 sine 1600 fade l 0.0005 0.02 0.02
mix ls_m ls_n2:0.5 ls_t:0.5 ls_n2:0.2:0.03
fx lightSwitch ls_m lowpass 6000
finish lightSwitch lightSwitch 0.1

# grid: air swish of a panel sliding; the flanger gives it motion.
syn grid_n synth 0.35 pinknoise fade h 0.12 0.35 0.23
fx grid grid_n highpass 400 lowpass 3500 flanger 0 3 0 80 2 sine 25 lin
finish grid grid 0.35

# machinebtnTap: a soft rounded tap.
syn tap_t synth 0.12 sine 700/450 fade l 0.001 0.12 0.12
syn tap_n synth 0.02 noise fade l 0.0005 0.02 0.02
fx tap_n2 tap_n lowpass 2500
mix machinebtnTap tap_t:0.8 tap_n2:0.2
finish machinebtnTap machinebtnTap 0.12

# chalk: band-limited noise, roughened at a writing-hand rate, kept soft.
syn chalk_n synth 0.6 noise tremolo 22 60 fade h 0.05 0.6 0.2
fx chalk chalk_n bandpass 2600 1.2q lowpass 4500 tremolo 7 30
finish chalk chalk 0.6

# ball: a rubber "boing" — falling pitch with a springy wobble
# (a 14 Hz sine frequency-modulates the falling tone).
syn ball_a synth 0.3 sine 14 synth 0.3 sine fmod 330/160 fade h 0.003 0.3 0.27
syn ball_b synth 0.08 brownnoise fade l 0.001 0.08 0.08
fx ball_b2 ball_b lowpass 500
mix ball ball_a:0.8 ball_b2:0.3
finish ball ball 0.3 -9

# utensils: two light cup clinks, inharmonic partials that fade fast.
clink() {
  local n=$1 f=$2
  syn "${n}_a" synth 0.3 sine "$f" fade l 0.001 0.3 0.3
  syn "${n}_b" synth 0.3 sine "$(calc "$f*1.58")" fade l 0.001 0.2 0.2
  syn "${n}_c" synth 0.3 sine "$(calc "$f*2.32")" fade l 0.001 0.12 0.12
  mix "$n" "${n}_a:0.5" "${n}_b:0.3" "${n}_c:0.15"
}
clink ut_1 1900
clink ut_2 2250
mix ut_m ut_1:1:0 ut_2:0.7:0.17
fx utensils ut_m lowpass 5000
finish utensils utensils 0.5

# eating: a happy "nom nom" in the children's voice.
voice eating 65 160 "Nom nom!"
finish eating eating 0.8

# lab: bubbling pot — little upward bloops at fixed, irregular times.
bub=0
bubbles=()
for b in "0.00 420" "0.07 560" "0.16 380" "0.21 640" "0.30 470" "0.38 520" \
         "0.45 400" "0.52 700" "0.60 450" "0.66 580" "0.74 390" "0.82 610" \
         "0.87 480"; do
  read -r at f <<<"$b"
  bub=$((bub + 1))
  syn "lab_b$bub" synth 0.06 sine "$f/$((f * 2))" fade l 0.004 0.06 0.06
  bubbles+=("lab_b$bub:0.6:$at")
done
syn lab_bed synth 1 brownnoise fade h 0.1 1 0.3
fx lab_bed2 lab_bed highpass 90 lowpass 300
mix lab_m "${bubbles[@]}" lab_bed2:0.2
fx lab lab_m lowpass 3000 trim 0 1 fade q 0 1 0.1
finish lab lab 1

# lab1: soft fizz — high noise with a crackly flutter, dying away.
syn fizz_n synth 1 noise gain -6 tremolo 31 80 fade q 0.04 1 0.7
fx lab1 fizz_n highpass 2500 lowpass 7000 tremolo 13 40
finish lab1 lab1 1

# lab2: magic sparkle — a quick rising pentatonic run with a little room.
run=()
i=0
for n in C6 D6 E6 G6 A6 C7 D7 E7; do
  syn "spark_$i" synth 0.5 sine "$n" sine mix "$n" fade l 0.002 0.5 0.5
  run+=("spark_$i:0.5:$(calc "$i*0.075")")
  i=$((i + 1))
done
mix spark_m "${run[@]}"
fx spark_r spark_m lowpass 7000 reverb 40 50 50
fx lab2 spark_r trim 0 1 fade q 0 1 0.2
finish lab2 lab2 1

# smash: a soft toy "bonk" — a hollow knock with a quick pitch drop.
syn bonk_a synth 0.4 sine 420/180 fade l 0.002 0.4 0.4
syn bonk_b synth 0.4 triangle 210:90 fade l 0.002 0.3 0.3
syn bonk_n synth 0.05 brownnoise fade l 0.001 0.05 0.05
mix smash_m bonk_a:0.6 bonk_b:0.35 bonk_n:0.3
fx smash smash_m lowpass 2000
finish smash smash 0.4

# drum: a soft toy tom.
syn drum_a synth 0.4 sine 140/70 fade l 0.002 0.4 0.4
syn drum_n synth 0.08 brownnoise fade l 0.001 0.08 0.08
fx drum_n2 drum_n lowpass 800
mix drum_m drum_a:0.8 drum_n2:0.4
fx drum drum_m lowpass 1500
finish drum drum 0.4

# squeak: a squeezy toy — pitch up then back down. Triangle, not square:
# just enough edge to squeak without buzzing. (Falling triangle sweeps must
# be linear ':' — sox's exponential one comes out as flat DC.)
# The rising half lasts exactly 204 cycles (0.18026 s for 900->1400 Hz,
# exponential), so the falling half starts in phase with no click.
syn sq_up synth 0.18026 triangle 900/1400 fade h 0.09 0.18026 0
syn sq_dn synth 0.22 triangle 1400:1050 fade h 0 0.22 0.21
cat_parts sq_m sq_up sq_dn
fx squeak sq_m gain -6 lowpass 2500 highpass 400 tremolo 24 30
finish squeak squeak 0.4 -10

# oops: a gentle "uh-oh" for a door that would not open - two soft notes falling a third.
syn oops_n1 synth 0.16 sine E5 sine mix E6 fade l 0.005 0.16 0.1
syn oops_n2 synth 0.3 sine C5 sine mix C6 fade l 0.005 0.3 0.24
cat_parts oops_c oops_n1 oops_n2
fx oops oops_c lowpass 3000
finish oops oops 0.46 -6

# pageTurn: a paper swish — soft noise swept from low to high and back, with
# a light flap at the end as the page lands.
syn pt_n synth 0.32 pinknoise fade q 0.06 0.32 0.14
fx pt_s pt_n sinc 900-5000 tremolo 9 40 gain -4
syn pt_f synth 0.04 brownnoise fade q 0.005 0.04 0.03
mix pageTurn pt_s:1 pt_f:0.6:0.26
finish pageTurn pageTurn 0.4 -8

# stamp: a rubber stamp pressed down — a soft wooden thump and the little
# smack of ink on paper just after.
syn st_t synth 0.18 sine 140:70 fade q 0.003 0.18 0.15
syn st_s synth 0.05 whitenoise fade q 0.002 0.05 0.045
fx st_k st_s lowpass 3000 highpass 600
mix stamp st_t:1 st_k:0.5:0.02
finish stamp stamp 0.3 -8

# neigh: a horse's whinny - a nasal buzz that leaps up and slides back down,
# shaken by a quick tremolo. One sawtooth bent up then down keeps its phase,
# and two band-passes at once give the nose-like formants.
# (bend takes delay after the previous bend, cents, duration.)
syn ne_v synth 0.8 sawtooth 420 gain -8 bend 0,1000,0.2 0.04,-1500,0.5 \
  tremolo 17 65 fade h 0.04 0.8 0.3
fx ne_a ne_v bandpass 1100 1.5q
fx ne_b ne_v bandpass 2400 2q
syn ne_n synth 0.8 pinknoise fade h 0.02 0.8 0.5
fx ne_n2 ne_n bandpass 1800 1q
mix ne_m ne_a:1 ne_b:0.5 ne_n2:0.08
fx neigh ne_m lowpass 3500 highpass 250
finish neigh neigh 0.8 -3.5

# flush: a toilet's rush of water - noise that swells in, holds, then drains
# away lower and lower, with a gurgle at the end.
syn fl_n synth 1.2 pinknoise fade h 0.3 1.2 0.75
fx fl_rush fl_n lowpass 2200 highpass 200 tremolo 5 25
syn fl_d synth 0.9 brownnoise fade q 0.25 0.9 0.55
fx fl_drain fl_d lowpass 500 highpass 60 tremolo 9 50
gurg=()
g=0
for b in "0 300" "0.09 240" "0.17 280" "0.26 200"; do
  read -r at f <<<"$b"
  g=$((g + 1))
  syn "fl_g$g" synth 0.08 sine "$f/$((f * 2))" fade l 0.005 0.08 0.07
  gurg+=("fl_g$g:0.25:$(calc "0.8 + $at")")
done
mix fl_m fl_rush:1 fl_drain:0.8:0.3 "${gurg[@]}"
fx flush fl_m lowpass 3000 trim 0 1.2 fade q 0 1.2 0.3
finish flush flush 1.2 -4

# ---------------------------------------------------------------------------
# Voices

i=0
for line in "Wow!" "I look great!" "So pretty!" "Yay!"; do
  voice "verbal$i" 75 150 "$line"
  finish "verbal$i" "verbal$i"
  i=$((i + 1))
done

# A small-hall reverb and a short slap-back give the microphone feel.
i=0
for line in "Hello everyone!" "Good morning, class!" "Testing, one, two, three!" \
            "Welcome to school!" "Time to play!" "Let's sing!" "Thank you!"; do
  voice "mic_dry$i" 60 140 "$line"
  fx "mic$i" "mic_dry$i" highpass 250 lowpass 5000 pad 0 0.35 \
    echo 0.9 0.8 70 0.2 reverb 35 50 40
  finish "mic$i" "mic$i"
  i=$((i + 1))
done

# ---------------------------------------------------------------------------
# Background tune: 8 bars at 100 bpm (19.2 s), C major pentatonic.
# Every note ends inside its own slot, so the end of bar 8 runs into bar 1
# exactly like any bar into the next: the file loops with no seam.
# It starts and ends on C.

E8=0.3 # one eighth note at 100 bpm: exactly 13230 samples

# semis NOTE : semitones from A4, for synth's %n notation.
semis() {
  local name=${1%[0-9]} oct=${1: -1} base
  case $name in
    C) base=-9 ;; D) base=-7 ;; E) base=-5 ;; F) base=-4 ;;
    G) base=-2 ;; A) base=0 ;; B) base=2 ;;
  esac
  echo $((base + (oct - 4) * 12))
}

# Melody: a plucked sine/triangle voice. NOTE:EIGHTHS, one bar per line.
# Each note decays as if it were three times longer and is then cut with a
# short fade, so it sings a little instead of blipping.
melody=(
  "E5:2 G5:2 A5:2 G5:2"
  "E5:2 C5:2 D5:2 E5:2"
  "A5:2 G5:2 A5:1 C6:1 A5:2"
  "G5:3 E5:1 D5:4"
  "E5:2 G5:2 C6:2 A5:2"
  "A5:2 G5:1 A5:1 C6:4"
  "D6:2 C6:2 A5:2 G5:2"
  "E5:2 D5:2 C5:4"
)
chords=("C4 E4 G4" "A3 C4 E4" "F3 A3 C4" "G3 B3 D4" "C4 E4 G4" "F3 A3 C4" "G3 B3 D4" "C4 E4 G4")
bass=("C3 G2" "A2 E3" "F2 C3" "G2 D3" "C3 G2" "F2 C3" "G2 D3" "C3 G2")

mel_parts=()
k=0
for bar in "${melody[@]}"; do
  for tok in $bar; do
    note=${tok%:*}; len=$(calc "${tok#*:} * $E8"); ring=$(calc "3 * $len")
    s=$(semis "$note")
    k=$((k + 1))
    syn "mel_$k" synth "$ring" sine "%$s" triangle mix "%$((s + 12))" \
      fade l 0.004 "$ring" "$ring" trim 0 "$len" fade q 0 "$len" 0.03
    mel_parts+=("mel_$k")
  done
done
cat_parts bg_mel "${mel_parts[@]}"

pad_parts=()
bass_parts=()
for b in 0 1 2 3 4 5 6 7; do
  read -r n1 n2 n3 <<<"${chords[$b]}"
  bar=$(calc "8 * $E8")
  syn "pad_$b" synth "$bar" triangle "%$(semis "$n1")" triangle mix "%$(semis "$n2")" \
    triangle mix "%$(semis "$n3")" fade h 0.15 "$bar" 1.2
  pad_parts+=("pad_$b")
  read -r r1 r2 <<<"${bass[$b]}"
  for half in 1 2; do
    [ "$half" -eq 1 ] && r=$r1 || r=$r2
    half_bar=$(calc "4 * $E8")
    syn "bass_${b}_$half" synth "$half_bar" sine "%$(semis "$r")" \
      fade l 0.01 "$half_bar" "$half_bar" fade q 0 "$half_bar" 0.05
    bass_parts+=("bass_${b}_$half")
  done
done
cat_parts bg_pad "${pad_parts[@]}"
cat_parts bg_bass "${bass_parts[@]}"
fx bg_pad2 bg_pad lowpass 1200
fx bg_mel2 bg_mel lowpass 3500

mix bg_m bg_mel2:0.5 bg_pad2:0.12 bg_bass:0.45
finish bg_m background "$(calc "64 * $E8")" -12

echo "make_sounds: wrote $(ls "$OUT"/*.wav | wc -l) clips to $OUT"
