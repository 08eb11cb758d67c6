// Writes the demo clip as a 16-bit stereo WAV file, for players and for the Windows host's
// spectrum stream: kivrel-demo-clip OUT.wav
#include <sndfile.h>

#include <cstdio>
#include <vector>

#include "demo_clip.h"
#include "spectrum_analyzer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kivrel-demo-clip OUT.wav\n");
    return 2;
  }
  const std::vector<float> samples = kivrel::host::SynthesizeDemoClip();
  SF_INFO info{};
  info.samplerate = kivrel::host::SpectrumRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(argv[1], SFM_WRITE, &info);
  if (f == nullptr) {
    std::fprintf(stderr, "kivrel-demo-clip: %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  const sf_count_t frames = static_cast<sf_count_t>(samples.size() / 2);
  const bool ok = sf_writef_float(f, samples.data(), frames) == frames;
  sf_close(f);
  if (!ok) {
    std::fprintf(stderr, "kivrel-demo-clip: %s: write error\n", argv[1]);
    return 1;
  }
  return 0;
}
