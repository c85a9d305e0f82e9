// The page around the program (intro.js and intro.wasm): it draws the DOS
// screen into the canvas (picture.js), turns the page's keys and buttons
// into DOS keyboard characters (keys.js, controls.js), keeps the show's
// clock on the sound's (clock.js), plays the FM chip through Web Audio
// (sound.js, fm_output.js) and puts the player around the show (player.js).
// This module puts them together, loads the program (program.js), hands it
// the page's side of its imports, and starts it again after each seek;
// test_hook.js is what the tests read, and settings.js what the address
// asks for.
import { clock } from './clock.js';
import { listenToControls, say, showPrompt, showStarts, unsay } from './controls.js';
import { giveKeptAnswer, givenAnswer, listenToKeyboard, typeCharacter, whenAnswered } from './keys.js';
import { measures } from './measures.js';
import { askDraw, draw, startDrawing, whenDrawn } from './picture.js';
import {
  listenToPlayer, momentIgnored, runHeld, runReady, runSought, runStarts, showEnded,
} from './player.js';
import { loadProgram, runAgain } from './program.js';
import { live } from './settings.js';
import { joinSeconds, sound, startSound } from './sound.js';
import { endShow, hashSamples, pausedAt, programRuns, recordPass, runCounted } from './test_hook.js';
import { wait } from './waits.js';

// How the program's run starts: at the address's moment after the prompt,
// or after a seek at the sought tick with the prompt answered as before.
const run = { moment: new URLSearchParams(location.hash.slice(1)).get('t') ?? '', afterSeek: false, paused: false };

// What library.js calls for the program.
const page = {
  live,
  wait,
  startWhere: () => run.moment,
  startRefused: (complaint) => momentIgnored(run.moment, complaint),
  soundAnswer: () => (run.afterSeek ? givenAnswer() : -1),
  startPaused: () => run.paused,
  clockReady: () => clock.ready(),
  // The first run's sound joins once the lead is handed over; after a seek,
  // at once.
  clockStart: (timerClock) => runStarts(live ? clock.start(timerClock, run.afterSeek ? joinSeconds : sound?.leadSeconds)
    : performance.now()),
  clockNow: () => clock.now(),
  clockDrop: (timerClocks) => clock.drop(timerClocks),
  clockHold(held) {
    const before = { clock: clock.now(), heard: clock.heard() };
    clock.hold(held);
    measures.holds.push({ held, before, after: { clock: clock.now(), heard: clock.heard() } });
    runHeld(held);
    askDraw();
  },
  clockStep(timerClocks) {
    clock.step(timerClocks);
    askDraw();
  },
  soundHold: (held) => sound?.fade(held),
  playSamples(samples, first) {
    if (!live) hashSamples(samples, first);
    else if (sound && clock.following) sound.play(samples, first);
  },
  recordPass,
  paused: pausedAt,
  showEnded() {
    measures.endedMs = performance.now();
    showEnded();
    // The page's clock goes on drawing the last frames as they are heard.
    if (!live) draw(Infinity);
    say('The show has ended. Reload the page to see it again.');
    if (sound) setTimeout(() => sound?.close(), (sound.leadSeconds + 0.5) * 1000);
    endShow();
  },
  // The run returned for a seek: the sound stops, and the program starts
  // again at the sought tick, paused if it was.
  sought(tick, paused) {
    runSought(tick);
    sound?.cut();
    Object.assign(run, { moment: `t${tick}`, afterSeek: true, paused });
    runAgain().then(() => {
      runCounted();
      runReady();
    }, (error) => say(`The program could not start again (${error.message}).`));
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
    if (loading.answered) sayProgress();
  });
  listenToKeyboard();
  listenToControls(typeCharacter);
  listenToPlayer(typeCharacter, whenDrawn);
  showPrompt();
  loadProgram(page, loaded, (reason) => say(`The program stopped: ${reason}`)).then(() => {
    loading.done = true;
    unsay(loading.line);
    programRuns();
    runCounted();
    runReady();
    startDrawing();
    giveKeptAnswer();
  }, (error) => say(error.message));
}
