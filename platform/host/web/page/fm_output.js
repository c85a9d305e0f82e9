// The FM chip's samples on the speakers. The page hands over the samples as
// the show renders them, numbered from power-on, and says at which audio
// frame chip sample 0 would play; each sample then plays at its own frame,
// whenever it arrived. Samples that arrive too late are dropped, and a frame
// whose sample has not arrived is silent, so the sound never drifts from the
// show. Runs in an AudioWorklet, or in a ScriptProcessor where that is all
// there is (the page then imports ChipSamples).
const gapsKept = 100;

export class ChipSamples {
  constructor() {
    this.chunks = [];         // {first, samples (Int16Array)}, in order
    this.frameOfSample0 = 0;  // audio frame at which chip sample 0 plays
    this.samplesPerFrame = 1; // chip rate / audio rate
    this.played = 0;          // frames that had their sample
    this.missed = 0;          // frames after the first sample that had none
    this.peak = 0;
    // Gaps: runs of frames without their sample between two that had theirs
    // (silence after the last sample is the end, not a gap).
    this.gapFrames = 0;       // of the run going on
    this.gapList = [];        // the first gaps: [frames played before it, its frames]
  }

  // A message from the page: {timing: {frameOfSample0, samplesPerFrame}}
  // or {first, samples}.
  take(message) {
    if (message.timing) {
      this.frameOfSample0 = message.timing.frameOfSample0;
      this.samplesPerFrame = message.timing.samplesPerFrame;
    }
    if (message.samples) this.chunks.push({ first: message.first, samples: message.samples });
  }

  // The chip's output at sample `index`, or null when it is not here.
  sample(index) {
    for (const chunk of this.chunks) {
      if (index < chunk.first) return null;
      if (index < chunk.first + chunk.samples.length) return chunk.samples[index - chunk.first];
    }
    return null;
  }

  // Forgets the chunks that end before sample `index`: only later samples
  // are asked for from now on.
  forgetBefore(index) {
    while (this.chunks.length > 0 && this.chunks[0].first + this.chunks[0].samples.length <= index) {
      this.chunks.shift();
    }
  }

  // Fills `out` with the frames from `frame` on; between chip samples the
  // output is interpolated (the chip's rate is the audio rate where the
  // browser allows it, and then every frame is one sample).
  fill(out, frame) {
    this.forgetBefore(Math.floor((frame - this.frameOfSample0) * this.samplesPerFrame));
    for (let i = 0; i < out.length; i++) {
      const position = (frame + i - this.frameOfSample0) * this.samplesPerFrame;
      const index = Math.floor(position);
      const fraction = position - index;
      const here = this.sample(index);
      if (here === null) {
        out[i] = 0;
        if (this.played > 0) {
          this.missed++;
          this.gapFrames++;
        }
        continue;
      }
      if (this.gapFrames > 0) {
        if (this.gapList.length < gapsKept) this.gapList.push([this.played, this.gapFrames]);
        this.gapFrames = 0;
      }
      let value = here;
      if (fraction > 0) {
        const next = this.sample(index + 1);
        if (next !== null) value += (next - here) * fraction;
      }
      out[i] = value / 32768;
      this.played++;
      this.peak = Math.max(this.peak, Math.abs(value));
    }
  }

  report() {
    return { played: this.played, missed: this.missed, peak: this.peak, gaps: this.gapList };
  }
}

if (typeof registerProcessor === 'function') {
  const reportFrames = 8192;

  registerProcessor('fm-output', class extends AudioWorkletProcessor {
    constructor() {
      super();
      this.samples = new ChipSamples();
      this.sinceReport = 0;
      this.port.onmessage = (event) => this.samples.take(event.data);
    }

    process(inputs, outputs) {
      const out = outputs[0][0];
      this.samples.fill(out, currentFrame);
      this.sinceReport += out.length;
      if (this.sinceReport >= reportFrames) {
        this.sinceReport = 0;
        this.port.postMessage(this.samples.report());
      }
      return true;
    }
  });
}
