// The page's player, measured in headless Chromium on the page's own clock,
// with music: fifty seeks across the show in a shuffled order (back and on),
// each clicked on the bar, from the click to the new run's clock started at
// the sought tick, to its first picture and to its first sample at the
// speakers (the sound's join and the audio output's latency after the
// start), median and worst; and what the page costs in CPU while the show plays
// and while it is paused.
//
//   cmake --build build/web --target page_player
//   (cd build/web/tests/web && INTRO_PAGE_DIR=../../page node page_player.mjs --seconds 10)
//
// --seconds S (default 10): how long the CPU is measured, playing and paused.
import { parseArgs } from 'node:util';

import { browserCpuSeconds, launchChromium, openPage, servePage } from './harness.mjs';

const { values: options } = parseArgs({ options: { seconds: { type: 'string', default: '10' } } });
const seconds = Number(options.seconds);
const seeks = 50;

const browser = await launchChromium();
const site = await servePage();
const { page } = await openPage(browser, site.url);
await page.keyboard.press('1');
await page.waitForFunction(() => (introTest.sound()?.played ?? 0) > 0);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The seeks: the bar shown by the mouse, a click at a share of the track,
// then until the run's first sample is heard. The shares are 0 to 49/50, so
// that the show still plays when the next click comes (from the last tick it
// would end at once).
const box = await page.locator('#track').boundingBox();
const toStartMs = [];
const toFrameMs = [];
const toSoundMs = [];
for (let i = 0; i < seeks; i++) {
  const share = ((i * 37) % seeks) / seeks;
  const x = box.x + box.width * share;
  const y = box.y + box.height / 2;
  await page.mouse.move(x - 3, y);
  await page.mouse.move(x, y);
  await page.mouse.click(x, y);
  await page.waitForFunction((n) => {
    const seek = introTest.measures.seeks[n];
    return seek?.frameMs != null && seek.heardMs != null && performance.now() >= seek.heardMs;
  }, i, { polling: 'raf' });
  const seek = await page.evaluate((n) => introTest.measures.seeks[n], i);
  toStartMs.push(seek.startedMs - seek.askedMs);
  toFrameMs.push(seek.frameMs - seek.askedMs);
  toSoundMs.push(seek.heardMs - seek.askedMs);
}
const worst = (values) => Math.max(...values);
console.log('| figure | median | worst |');
console.log('|---|---|---|');
console.log(`| ${seeks} seeks, the click to the new run's clock started | ${median(toStartMs).toFixed(1)} ms | ${worst(toStartMs).toFixed(1)} ms |`);
console.log(`| ${seeks} seeks, the click to the new picture | ${median(toFrameMs).toFixed(1)} ms | ${worst(toFrameMs).toFixed(1)} ms |`);
console.log(`| ${seeks} seeks, the click to the first sample heard | ${median(toSoundMs).toFixed(1)} ms | ${worst(toSoundMs).toFixed(1)} ms |`);

// The CPU over `seconds`, playing and then paused: the page's main thread
// (the DevTools protocol's TaskDuration) and all of Chromium's processes.
const session = await page.context().newCDPSession(page);
await session.send('Performance.enable');
const sample = async () => ({
  taskSeconds: (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value,
  cpuSeconds: browserCpuSeconds(),
  wallMs: performance.now(),
  draws: await page.evaluate(() => introTest.measures.draws),
});
async function cpuOver() {
  const start = await sample();
  await page.waitForTimeout(seconds * 1000);
  const end = await sample();
  const wallSeconds = (end.wallMs - start.wallMs) / 1000;
  const share = (key) => `${(((end[key] - start[key]) / wallSeconds) * 100).toFixed(2)} %`;
  return [share('taskSeconds'), share('cpuSeconds'), `${((end.draws - start.draws) / wallSeconds).toFixed(1)}`];
}
const playing = await cpuOver();
await page.keyboard.press('Pause');
await page.waitForFunction(() => introTest.paused() && introTest.sound().state === 'suspended');
const paused = await cpuOver();
console.log('');
console.log(`| over ${seconds} s | main thread busy | all of Chromium (one core = 100 %) | pictures drawn a second |`);
console.log('|---|---|---|---|');
console.log(`| playing with music | ${playing.join(' | ')} |`);
console.log(`| paused | ${paused.join(' | ')} |`);

await browser.close();
site.server.close();
