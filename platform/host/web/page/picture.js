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

// Draws the frame that shows the show at `heardClock`; false when the
// pixels would not change.
export function draw(heardClock) {
  const startedMs = performance.now();
  const pixels = program._page_draw(heardClock, (startedMs - pageStartMs) * 1e6);
  if (pixels === 0) return false;
  const bytes = new Uint8ClampedArray(program.HEAPU8.buffer, pixels, vgaWidth * vgaHeight * 4);
  frameContext.putImageData(new ImageData(bytes, vgaWidth, vgaHeight), 0, 0);
  viewContext.drawImage(frameCanvas, 0, 0, view.width, view.height);
  measures.drawMs += performance.now() - startedMs;
  measures.draws++;
  return true;
}

function drawOnRefresh() {
  if (draw(live ? clock.heard() : Infinity) && measures.firstFrameDoneMs !== null && measures.firstFrameMs === null) {
    measures.firstFrameMs = performance.now();
  }
  requestAnimationFrame(drawOnRefresh);
}

// Once the program runs: draws at every refresh.
export function startDrawing() {
  fitView();
  requestAnimationFrame(drawOnRefresh);
}
