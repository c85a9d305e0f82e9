// The page around the program (intro.js and intro.wasm): it draws the DOS
// screen into the canvas (picture.js), turns the page's keys and buttons
// into DOS keyboard characters (keys.js, controls.js), keeps the show's
// clock on the sound's (clock.js) and plays the FM chip through Web Audio
// (sound.js, fm_output.js). This module puts them together, loads the
// program (program.js) and hands it the page's side of its imports;
// test_hook.js is what the tests read, and settings.js what the address
// asks for.
import { clock } from './clock.js';
import { listenToControls, say, showPrompt, showStarts, unsay } from './controls.js';
import { giveKeptAnswer, listenToKeyboard, typeCharacter, whenAnswered } from './keys.js';
import { measures } from './measures.js';
import { draw, startDrawing } from './picture.js';
import { loadProgram } from './program.js';
import { live } from './settings.js';
import { sound, startSound } from './sound.js';
import { endShow, hashSamples, pausedAt, programRuns, recordPass } from './test_hook.js';
import { wait } from './waits.js';

// What library.js calls for the program.
const page = {
  live,
  wait,
  clockReady: () => clock.ready(),
  clockStart: (timerClock) => clock.start(timerClock),
  clockNow: () => clock.now(),
  clockDrop: (timerClocks) => clock.drop(timerClocks),
  playSamples(samples, first) {
    if (!live) hashSamples(samples);
    else if (sound && clock.following) sound.play(samples, first);
  },
  recordPass,
  paused: pausedAt,
  showEnded() {
    measures.endedMs = performance.now();
    // The page's clock goes on drawing the last frames as they are heard.
    if (!live) draw(Infinity);
    say('The show has ended. Reload the page to see it again.');
    if (sound) setTimeout(() => sound?.close(), (sound.leadSeconds + 0.5) * 1000);
    endShow();
  },
};

// The progress line while the program loads, which says so once an answer
// waits for it.
const loading = { receivedBytes: 0, allBytes: 0, answered: false, done: false, line: '' };
function sayProgress() {
  loading.line = `Loading the program: ${Math.floor(loading.receivedBytes / 1000)} of `
    + `${Math.floor(loading.allBytes / 1000)} kB${loading.answered ? '; the show starts once it is here.' : ''}`;
  say(loading.line);
}
function loaded(receivedBytes, allBytes) {
  Object.assign(loading, { receivedBytes, allBytes });
  sayProgress();
}

// From a file: address the page only says that it must be served (the
// script in index.html does).
if (location.protocol !== 'file:') {
  // "1" starts the sound inside the gesture that typed it, even while the
  // program still loads.
  whenAnswered((codePoint) => {
    showStarts();
    if (codePoint === 0x31) startSound();
    loading.answered = !loading.done;
    if (loading.line) sayProgress();
  });
  listenToKeyboard();
  listenToControls(typeCharacter);
  showPrompt();
  loadProgram(page, loaded, (reason) => say(`The program stopped: ${reason}`)).then(() => {
    loading.done = true;
    unsay(loading.line);
    programRuns();
    startDrawing();
    giveKeptAnswer();
  }, (error) => say(error.message));
}
