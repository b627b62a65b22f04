# The FFmpeg filter graph of the six default formulas, shared by the benchmarks.
# ffmpeg_default_graph OUTPUT_PREFIX [CODEC]: sets graph and maps (ffmpeg arguments
# writing OUTPUT_PREFIX_FL.wav ... OUTPUT_PREFIX_SR.wav, in CODEC when given).
ffmpeg_default_graph() {
  graph="[0:a]asplit=6[a][b][c][d][e][f]"
  graph+=";[a]pan=mono|c0=0.325*c0-0.175*c1[fl];[b]pan=mono|c0=0.325*c1-0.175*c0[fr]"
  graph+=";[c]pan=mono|c0=0.5*c0+0.5*c1[fc];[d]pan=mono|c0=0.5*c0+0.5*c1,lowpass=f=120[lfe]"
  graph+=";[e]pan=mono|c0=0.5*c0-0.5*c1,adelay=delays=0.08[sl];[f]pan=mono|c0=0.5*c1-0.5*c0,adelay=delays=0.08[sr]"
  maps=()
  local c
  local codec=()
  [ -n "${2:-}" ] && codec=(-c:a "$2")
  for c in fl fr fc lfe sl sr; do maps+=(-map "[$c]" "${codec[@]}" "$1_${c^^}.wav"); done
}
