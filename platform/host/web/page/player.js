// The player around the show: the bar along the bottom of the picture
// (play/pause, the track with the scenes as chapters, the time, a link to the
// moment shown), shown while the mouse moves over the picture or by a tap,
// which adds the show's own Skip and Stop. Pause, a step and a seek are
// requests to the program, served between its passes; a seek ends the run,
// and page.js starts the program again at the sought tick.
import { say } from './controls.js';
import { measures } from './measures.js';
import { program } from './program.js';
import { resume } from './waits.js';

const stage = document.getElementById('stage');
const player = document.getElementById('player');
const pauseButton = document.getElementById('pause');
const track = document.getElementById('track');
const played = document.getElementById('played');
const knob = document.getElementById('knob');
const pointerMark = document.getElementById('pointer-mark');
const pointed = document.getElementById('pointed');
const time = document.getElementById('time');
const copyLink = document.getElementById('copy-link');
const skip = document.getElementById('skip');
const stop = document.getElementById('stop');

const hideAfterMs = 2500;
// The keys of the focused track: five seconds either way, a scene, the ends.
const trackStepMs = 5000;
const requestKinds = { togglePause: 0, step: 1, seek: 2 };
const skipKey = 0x20;
const escapeKey = 0x1b;

// The show's map, read from the program once: its last frame, its scenes.
let show = null;
// The run on the page: its clock started and its module there, or not.
const run = { started: false, ready: false, position: 0 };
let ended = false;
let pendingSeek = null;
let seekMeasured = null;
let hideTimer = null;
let dragging = null;  // the pointer that drags on the track
let shownPosition = null;
let lastPointed = null;  // the label's last words and tick

const active = () => run.started && run.ready && !ended;

// A NUL-ended string of the program's memory.
function text(pointer) {
  const bytes = program.HEAPU8;
  let end = pointer;
  while (bytes[end] !== 0) end++;
  return new TextDecoder().decode(bytes.subarray(pointer, end));
}

// m:ss of a tick, as the window's bar says it.
function minutesAndSeconds(tick) {
  const seconds = Math.floor(program._page_time_ms(tick) / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

function where(tick) {
  return `${show.scenes[program._page_scene_at(tick)].title} ${minutesAndSeconds(tick)}`;
}

// The address of the moment at `tick`: its time as a start point names it.
function linkTo(tick) {
  const url = new URL(location.href);
  url.hash = `t=${text(program._page_time_text(tick))}`;
  return url.href;
}

// A moment in the address that names no tick of the show: one line in the
// console, and the page goes on as it was.
export function momentIgnored(moment, complaint) {
  console.warn(`intro: #t=${moment} is ignored: ${complaint}`);
}

function readShow() {
  const scenes = [];
  for (let scene = 0; scene < program._page_scene_count(); scene++) {
    scenes.push({ firstTick: program._page_scene_first_tick(scene), title: text(program._page_scene_title(scene)) });
  }
  show = { lastTick: program._page_last_tick(), scenes };
  track.setAttribute('aria-valuemax', show.lastTick);
  // Each scene after the first begins at a gap in the track.
  for (const { firstTick, title } of scenes.slice(1)) {
    const chapter = document.createElement('div');
    chapter.className = 'chapter';
    chapter.title = title;
    chapter.style.left = `${(firstTick / show.lastTick) * 100}%`;
    track.append(chapter);
  }
}

function request(kind, tick = 0) {
  program._page_request(kind, tick);
  resume();
}

export function togglePause() {
  if (active()) request(requestKinds.togglePause);
}

// Seeks to `tick`; one asked while the program starts again waits for it,
// the latest of them.
export function seekTo(tick) {
  if (ended || !show) return;
  const to = Math.min(Math.max(0, Math.round(tick)), show.lastTick);
  if (!active()) {
    if (run.ready || run.started) pendingSeek = to;
    return;
  }
  pendingSeek = null;
  seekMeasured = { tick: to, askedMs: performance.now(), soughtMs: null, startedMs: null, frameMs: null, heardMs: null };
  measures.seeks.push(seekMeasured);
  request(requestKinds.seek, to);
}

// The run has returned for a seek to `tick`: the address follows it.
export function runSought(tick) {
  run.started = false;
  run.ready = false;
  run.position = tick;
  if (seekMeasured) seekMeasured.soughtMs = performance.now();
  history.replaceState(history.state, '', linkTo(tick));
}

// The run's clock has started: its first sound is heard at `heardMs`.
export function runStarts(heardMs) {
  run.started = true;
  if (seekMeasured) Object.assign(seekMeasured, { startedMs: performance.now(), heardMs });
  player.hidden = false;
}

// The run's module is there to take requests.
export function runReady() {
  run.ready = true;
  if (!show) readShow();
  if (pendingSeek !== null) seekTo(pendingSeek);
}

export function runHeld(held) {
  pauseButton.setAttribute('aria-label', held ? 'Play' : 'Pause');
  pauseButton.classList.toggle('paused', held);
  skip.disabled = held;
}

export function showEnded() {
  ended = true;
  player.hidden = true;
}

// After each refresh's draw: the bar shows where the picture is.
function drawn() {
  if (!run.ready) return;
  run.position = program._page_drawn_position_tick();
  if (run.started && measures.firstPosition === null) measures.firstPosition = run.position;
  if (seekMeasured && seekMeasured.frameMs === null && seekMeasured.startedMs !== null) {
    seekMeasured.frameMs = performance.now();
  }
  if (player.hidden || run.position === shownPosition) return;
  shownPosition = run.position;
  const share = `${(Math.min(run.position, show.lastTick) / show.lastTick) * 100}%`;
  played.style.width = share;
  knob.style.left = share;
  time.textContent = `${minutesAndSeconds(run.position)} / ${minutesAndSeconds(show.lastTick)}`;
  track.setAttribute('aria-valuenow', run.position);
  track.setAttribute('aria-valuetext', where(run.position));
}

// The bar in sight; shown by the mouse, out of it again after a while
// without movement, but not while the pointer drags or the keyboard works in
// it.
function showBar(byTouch) {
  if (player.hidden) return;
  player.classList.remove('away');
  player.classList.toggle('touch', byTouch);
  clearTimeout(hideTimer);
  if (!byTouch) hideTimer = setTimeout(hideBar, hideAfterMs);
}

function hideBar() {
  clearTimeout(hideTimer);
  if (dragging !== null || player.contains(document.querySelector(':focus-visible'))) return;
  player.classList.add('away');
  unpoint();
}

// The tick under the pointer on the track, as the window's bar finds it.
function tickAt(clientX) {
  const box = track.getBoundingClientRect();
  const along = Math.min(Math.max(0, clientX - box.left), box.width);
  return Math.floor((along * show.lastTick) / box.width);
}

// The label above the track: the scene and time under the pointer.
function point(clientX) {
  const tick = tickAt(clientX);
  const box = player.getBoundingClientRect();
  pointed.textContent = where(tick);
  lastPointed = { text: pointed.textContent, tick };
  pointed.hidden = false;
  pointerMark.hidden = false;
  pointerMark.style.left = `${(tick / show.lastTick) * 100}%`;
  const width = pointed.getBoundingClientRect().width;
  pointed.style.left = `${Math.min(Math.max(0, clientX - box.left - width / 2), box.width - width)}px`;
}

function unpoint() {
  pointed.hidden = true;
  pointerMark.hidden = true;
}

// A button pressed with the mouse or a finger gives the keys back to the
// show; one pressed from the keyboard keeps the focus.
function onPress(button, action) {
  button.addEventListener('click', (event) => {
    if (event.detail > 0) button.blur();
    action();
  });
}

async function copyLinkToMoment() {
  const link = linkTo(run.position);
  try {
    await navigator.clipboard.writeText(link);
    say(`Copied a link to this moment: ${link}`);
  } catch {
    say(`A link to this moment: ${link}`);
  }
}

function onTrackKey(event) {
  const position = run.position;
  const scenes = show.scenes.map((scene) => scene.firstTick);
  const moves = {
    ArrowLeft: () => program._page_tick_at_ms(program._page_time_ms(position) - trackStepMs),
    ArrowRight: () => program._page_tick_at_ms(program._page_time_ms(position) + trackStepMs),
    PageUp: () => scenes.filter((tick) => tick < position).at(-1) ?? 0,
    PageDown: () => scenes.find((tick) => tick > position) ?? show.lastTick,
    Home: () => 0,
    End: () => show.lastTick,
  };
  if (!(event.key in moves) || event.ctrlKey || event.altKey || event.metaKey) return;
  event.preventDefault();
  seekTo(moves[event.key]());
}

export function listenToPlayer(typeCharacter, whenDrawn) {
  whenDrawn(drawn);
  onPress(pauseButton, togglePause);
  onPress(copyLink, copyLinkToMoment);
  onPress(skip, () => typeCharacter(skipKey));
  onPress(stop, () => typeCharacter(escapeKey));

  stage.addEventListener('pointermove', (event) => {
    if (event.pointerType === 'mouse' || event.pointerType === 'pen') showBar(false);
  });
  stage.addEventListener('pointerleave', (event) => {
    if (event.pointerType === 'mouse' && dragging === null) hideBar();
  });
  // A tap on the picture shows the bar with the touch buttons until the next
  // tap on the picture.
  stage.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'touch' || player.contains(event.target)) return;
    if (player.classList.contains('away') || !player.classList.contains('touch')) showBar(true);
    else hideBar();
  });
  player.addEventListener('focusin', () => showBar(player.classList.contains('touch')));
  player.addEventListener('focusout', () => showBar(player.classList.contains('touch')));

  track.addEventListener('pointerdown', (event) => {
    if (!event.isPrimary || event.button !== 0 || !show) return;
    dragging = event.pointerId;
    track.setPointerCapture(event.pointerId);
    point(event.clientX);
  });
  track.addEventListener('pointermove', (event) => {
    if (show && (dragging === event.pointerId || (dragging === null && event.pointerType !== 'touch'))) {
      point(event.clientX);
    }
  });
  track.addEventListener('pointerleave', () => {
    if (dragging === null) unpoint();
  });
  track.addEventListener('pointerup', (event) => {
    if (dragging !== event.pointerId) return;
    dragging = null;
    if (event.pointerType === 'touch') unpoint();
    seekTo(tickAt(event.clientX));
    showBar(player.classList.contains('touch'));
  });
  track.addEventListener('pointercancel', () => {
    dragging = null;
    unpoint();
  });
  track.addEventListener('keydown', onTrackKey);
}

// What the bar says, for the test hook.
export function barState() {
  return {
    shown: !player.hidden && !player.classList.contains('away'),
    touch: player.classList.contains('touch'),
    time: time.textContent,
    lastPointed,
    position: run.position,
  };
}
