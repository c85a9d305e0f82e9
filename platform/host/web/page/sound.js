// The chip's samples through an AudioWorklet (or a ScriptProcessor), and the
// show's clock taken from the audio frames played.
import { say } from './controls.js';
import { ChipSamples } from './fm_output.js';
import { scriptProcessorOnly } from './settings.js';
import { chipRate, timerClocksPerSample } from './show_time.js';

// The show runs ahead of the speakers, so that every tick's samples are there
// before they are due however the page's thread is scheduled; the picture is
// drawn as late as the sound is heard. The lead starts at a quarter second,
// as the show's first moments are the heaviest for the page, and comes down
// to a tenth over the first seconds, so that a key acts soon; but never
// below twice the longest absence of the page's thread seen so far (how far
// the samples handed over fell behind the lead meanwhile), so that it stays
// up, or grows, where a slow or busy machine needs it: up to a second, which
// the program's kept frames cover (page_backend.cpp keeps 128, 1.7 s at a
// frame a tick). A longer absence (a tab in the background, a machine that
// slept) is a pause, not a reason to run further ahead.
const firstLeadSeconds = 0.25;
const leastLeadSeconds = 0.1;
const longestLeadSeconds = 1;
// Seconds of lead given up per second played, while more is kept than needed.
const leadComingDown = 0.01;
const soundStartLimitMs = 3000;

class Sound {
  constructor() {
    // Made inside the user's gesture, so the browser lets it play.
    const Context = window.AudioContext || window.webkitAudioContext;
    try {
      if (scriptProcessorOnly) throw new Error('the chip rate is not asked for');
      this.context = new Context({ sampleRate: chipRate, latencyHint: 'interactive' });
    } catch {
      this.context = new Context({ latencyHint: 'interactive' });
    }
    this.context.resume();
    this.rate = this.context.sampleRate;
    this.samplesPerFrame = chipRate / this.rate;
    this.leadSamples = firstLeadSeconds * chipRate;
    this.neededSamples = leastLeadSeconds * chipRate;
    this.sentUpTo = null;  // the chip sample after the last one handed over
    this.askedSeconds = 0; // the audio's time when the clock was last asked
    this.frameOfSample0 = null;
    this.port = null;
    this.pending = [];
    this.failure = null;
    this.report = new ChipSamples().report();
    this.startedMs = performance.now();
    this.connect().catch((error) => {
      this.failure = error;
    });
  }

  async connect() {
    if (this.context.audioWorklet && !scriptProcessorOnly) {
      await this.context.audioWorklet.addModule(new URL('./fm_output.js', import.meta.url));
      const node = new AudioWorkletNode(this.context, 'fm-output', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
      });
      node.port.onmessage = (event) => {
        this.report = event.data;
      };
      node.connect(this.context.destination);
      this.port = node.port;
    } else {
      const samples = new ChipSamples();
      const node = this.context.createScriptProcessor(1024, 0, 1);
      node.onaudioprocess = (event) => {
        samples.fill(event.outputBuffer.getChannelData(0), Math.round(event.playbackTime * this.rate));
        this.report = samples.report();
      };
      node.connect(this.context.destination);
      this.port = { postMessage: (message) => samples.take(message) };
    }
    for (const message of this.pending) this.port.postMessage(message);
    this.pending = [];
  }

  get ready() {
    return this.port !== null && this.context.state === 'running';
  }

  // Why the sound will not play, or null while it may still start.
  get broken() {
    if (this.failure) return String(this.failure);
    if (!this.ready && performance.now() - this.startedMs > soundStartLimitMs) {
      return `the audio output stayed ${this.context.state}`;
    }
    return null;
  }

  send(message, transfer) {
    if (this.port) this.port.postMessage(message, transfer);
    else this.pending.push(message);
  }

  sendTiming() {
    this.send({ timing: { frameOfSample0: this.frameOfSample0, samplesPerFrame: this.samplesPerFrame } });
  }

  // From now on the clock is the audio's, continuing from `timerClock`.
  follow(timerClock) {
    const sample = timerClock / timerClocksPerSample - this.leadSamples;
    this.frameOfSample0 = Math.round(this.context.currentTime * this.rate - sample / this.samplesPerFrame);
    this.sendTiming();
  }

  get leadSeconds() {
    return this.leadSamples / chipRate;
  }

  // The chip sample at the audio's current frame.
  sampleAt(seconds) {
    return (seconds * this.rate - this.frameOfSample0) * this.samplesPerFrame;
  }

  clockNow() {
    const seconds = this.context.currentTime;
    const playing = this.sampleAt(seconds);
    if (this.sentUpTo !== null) {
      // How far the samples handed over fell behind the lead while the page
      // was away.
      const absentSamples = this.leadSamples - (this.sentUpTo - playing);
      if (2 * absentSamples <= longestLeadSeconds * chipRate) {
        this.neededSamples = Math.max(this.neededSamples, 2 * absentSamples);
      }
      const comeDown = leadComingDown * (seconds - this.askedSeconds) * chipRate;
      this.leadSamples = Math.max(this.neededSamples, this.leadSamples - comeDown);
    }
    this.askedSeconds = seconds;
    return (playing + this.leadSamples) * timerClocksPerSample;
  }

  heardClock() {
    const latency = (this.context.outputLatency || 0) + (this.context.baseLatency || 0);
    return this.sampleAt(this.context.currentTime - latency) * timerClocksPerSample;
  }

  drop(timerClocks) {
    this.frameOfSample0 += Math.round(timerClocks / timerClocksPerSample / this.samplesPerFrame);
    this.sendTiming();
  }

  play(samples, first) {
    const copy = samples.slice();
    this.send({ first, samples: copy }, [copy.buffer]);
    this.sentUpTo = first + samples.length;
  }

  close() {
    this.context.close();
  }
}

// The sound while it plays, else null.
export let sound = null;

// Starts the sound; called inside the gesture that answered "1".
export function startSound() {
  try {
    sound = new Sound();
  } catch (error) {
    playWithoutSound(error);
  }
}

// The show goes on without its sound, and the page says why.
export function playWithoutSound(reason) {
  say(`The sound could not start (${reason}); the show plays without it.`);
  console.warn('intro: no sound:', reason);
  sound?.close();
  sound = null;
}
