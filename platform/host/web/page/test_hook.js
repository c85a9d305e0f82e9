// The test hook, window.introTest: what the page's tests and measurements
// read, and on the virtual clock the pass records, the chip's samples'
// hash and the runs to a chosen tick.
import { clock } from './clock.js';
import { measures } from './measures.js';
import { draw, frameCanvas, view } from './picture.js';
import { program } from './program.js';
import { live } from './settings.js';
import { sound } from './sound.js';
import { resume } from './waits.js';

const passes = [];
let onPause = null;
// FNV-1a (32 bits) of the chip's samples as little-endian bytes.
let pcmHash = 0x811c9dc5;
let pcmSamples = 0;

export function hashSamples(samples) {
  let hash = pcmHash;
  for (const sample of samples) {
    hash = Math.imul(hash ^ (sample & 0xff), 0x01000193);
    hash = Math.imul(hash ^ ((sample >> 8) & 0xff), 0x01000193);
  }
  pcmHash = hash >>> 0;
  pcmSamples += samples.length;
}

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

function hex32(value) {
  return value.toString(16).padStart(8, '0');
}

// One main-loop pass on the virtual clock, as the headless run's --hashes
// line.
export function recordPass(tick, timerTicks, sceneIndex, sceneBeat, hashHigh, hashLow) {
  passes.push(`${tick} ${timerTicks} ${sceneIndex} ${sceneBeat} ${hex32(hashHigh)}${hex32(hashLow)}`);
}

// The virtual clock stopped at the target tick.
export function pausedAt(tick) {
  draw(Infinity);
  if (onPause) onPause(tick);
  onPause = null;
}

export let endShow;
const ended = new Promise((resolve) => {
  endShow = resolve;
});
export let programRuns;
const running = new Promise((resolve) => {
  programRuns = resolve;
});

window.introTest = {
  live,
  passes,
  measures,
  // Runs the virtual clock on to `tick` (Infinity: to the end) and resolves
  // with the tick it stopped at, once that frame is drawn.
  runTo(tick) {
    return new Promise((resolve) => {
      onPause = resolve;
      program._page_run_to(tick);
      resume();
      ended.then(() => resolve(null));
    });
  },
  // Resolves once the program runs and waits at the prompt, and once the
  // show has ended.
  running,
  ended,
  pcm: () => ({ hash: hex32(pcmHash), samples: pcmSamples }),
  // The sound's state, rate and lead (how far the show runs ahead of it),
  // and what fm_output.js reports of the frames played.
  sound: () => (sound
    ? { state: sound.context.state, rate: sound.rate, leadMs: sound.leadSeconds * 1000, ...sound.report }
    : null),
  // The text page drawn last, as its 4000 bytes in base 64.
  cells: () => base64(program.HEAPU8.subarray(program._page_drawn_cells(), program._page_drawn_cells() + 4000)),
  // The tick (its timer clock) of the frame drawn last, and the timer
  // clock being heard now.
  frameClock: () => program._page_drawn_timer_clock(),
  heardClock: () => clock.heard(),
  // The frame drawn last ('frame', 720x400) or the canvas shown ('view'),
  // as a PNG in a data URL.
  pixels: (canvas) => (canvas === 'view' ? view : frameCanvas).toDataURL('image/png'),
  // The size the canvas is shown at, in CSS pixels.
  shown: () => [view.getBoundingClientRect().width, view.getBoundingClientRect().height],
};
