// The DOS screen on the page's canvas: the program renders the frame being
// heard as the VGA sends it, 720x400, and the canvas shows it at 4:3.
import { clock } from './clock.js';
import { measures, pageStartMs } from './measures.js';
import { program } from './program.js';
import { live } from './settings.js';

const vgaWidth = 720;
const vgaHeight = 400;

const stage = document.getElementById('stage');
export const view = document.getElementById('view');
// The 720x400 frame as the VGA sends it; the view shows it scaled.
export const frameCanvas = document.createElement('canvas');
frameCanvas.width = vgaWidth;
frameCanvas.height = vgaHeight;
const frameContext = frameCanvas.getContext('2d');
const viewContext = view.getContext('2d');

// The 720x400 frame is scaled up by whole numbers with no smoothing, to at
// least the size shown, and the browser brings that to the largest 4:3 box
// that fits, in whole device pixels, taking the nearest pixel (the style's
// image-rendering): sharp always, and even where the box is a whole
// multiple of the frame.
function fitView() {
  const ratio = window.devicePixelRatio || 1;
  const deviceWidth = Math.floor(Math.min(stage.clientWidth, (stage.clientHeight * 4) / 3) * ratio);
  const deviceHeight = Math.round((deviceWidth * 3) / 4);
  view.style.width = `${deviceWidth / ratio}px`;
  view.style.height = `${deviceHeight / ratio}px`;
  view.width = vgaWidth * Math.max(1, Math.ceil(deviceWidth / vgaWidth));
  view.height = vgaHeight * Math.max(1, Math.ceil(deviceHeight / vgaHeight));
  viewContext.imageSmoothingEnabled = false;
  viewContext.drawImage(frameCanvas, 0, 0, view.width, view.height);
}
new ResizeObserver(fitView).observe(stage);

const drawnListeners = [];

// `listener()` runs after each draw, whether the pixels changed or not.
export function whenDrawn(listener) {
  drawnListeners.push(listener);
}

// Draws the frame that shows the show at `heardClock`; false when the
// pixels would not change.
export function draw(heardClock) {
  const startedMs = performance.now();
  const pixels = program._page_draw(heardClock, (startedMs - pageStartMs) * 1e6);
  if (pixels !== 0) {
    const bytes = new Uint8ClampedArray(program.HEAPU8.buffer, pixels, vgaWidth * vgaHeight * 4);
    frameContext.putImageData(new ImageData(bytes, vgaWidth, vgaHeight), 0, 0);
    viewContext.drawImage(frameCanvas, 0, 0, view.width, view.height);
    measures.drawMs += performance.now() - startedMs;
    measures.draws++;
  }
  for (const listener of drawnListeners) listener();
  return pixels !== 0;
}

let drawAsked = false;
let blinkTimer = null;

// Draws at every refresh while the show moves; while the player holds it,
// only when the cursor's blink turns (and when asked), so that a paused page
// costs nothing else. Between two runs (a seek) the last picture stays.
function drawOnRefresh() {
  drawAsked = false;
  if (!program) {
    askDraw();
    return;
  }
  if (draw(live ? clock.heard() : Infinity) && measures.firstFrameDoneMs !== null && measures.firstFrameMs === null) {
    measures.firstFrameMs = performance.now();
  }
  if (!clock.held) {
    askDraw();
    return;
  }
  measures.heldDraws++;
  const elapsedMs = performance.now() - pageStartMs;
  blinkTimer = setTimeout(askDraw, program._page_blink_turn_ms(elapsedMs) - elapsedMs);
}

// Draws at the next refresh, and from there on as drawOnRefresh says.
export function askDraw() {
  clearTimeout(blinkTimer);
  if (drawAsked) return;
  drawAsked = true;
  requestAnimationFrame(drawOnRefresh);
}

// Once the program runs.
export function startDrawing() {
  fitView();
  askDraw();
}
