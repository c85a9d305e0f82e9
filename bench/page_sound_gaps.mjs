// The page's sound under a slow CPU: the whole show played with music in
// headless Chromium with its CPU slowed down (the DevTools protocol's CPU
// throttling), and the gaps in the sound counted: runs of audio frames whose
// samples came too late, between two that came in time. It plays in real
// time (about 160 s a run), so it is a benchmark, not a test.
//
//   cmake --build build/web --target page_sound_gaps
//   (cd build/web/tests/web && INTRO_PAGE_DIR=../../page node page_sound_gaps.mjs --runs 8 --throttle 6)
//
// --runs N (default 3), --throttle RATE (default 4: four times slower),
// --seconds S (default: the whole show; else ESC after S seconds).
import { parseArgs } from 'node:util';

import { launchChromium, openPage, servePage } from './harness.mjs';

const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '3' },
    throttle: { type: 'string', default: '4' },
    seconds: { type: 'string' },
  },
});
const runs = Number(options.runs);
const throttle = Number(options.throttle);

const browser = await launchChromium();
const site = await servePage();

function milliseconds(frames, rate) {
  return (frames / rate) * 1000;
}

console.log(`CPU throttled ${throttle}x, ${runs} run(s)`);
console.log('| run | played | gaps | over 5 ms | longest gap | lead at the end | gaps over 5 ms, where |');
console.log('|---|---|---|---|---|---|---|');
const longest = [];
for (let run = 1; run <= runs; run++) {
  const { page } = await openPage(browser, site.url);
  const session = await page.context().newCDPSession(page);
  await session.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await page.keyboard.press('1');
  if (options.seconds) {
    await page.waitForFunction((seconds) => introTest.sound()?.played > introTest.sound().rate * seconds,
      Number(options.seconds), { timeout: 0, polling: 1000 });
    await page.keyboard.press('Escape');
  }
  await page.evaluate(() => introTest.ended);
  const lead = await page.evaluate(() => introTest.sound()?.leadMs ?? null);
  // The sound closes a little after the end, once all of it has played.
  await page.waitForFunction(() => introTest.sound()?.state === 'closed', null, { timeout: 0, polling: 100 });
  const sound = await page.evaluate(() => introTest.sound());
  const gapsMs = sound.gaps.map(([, frames]) => milliseconds(frames, sound.rate));
  const worst = Math.max(0, ...gapsMs);
  longest.push(worst);
  // Where the gaps over 5 ms fell, in seconds of sound played before them.
  const where = sound.gaps.filter(([, frames]) => milliseconds(frames, sound.rate) > 5)
    .map(([played, frames]) => `${(played / sound.rate).toFixed(1)} s: ${milliseconds(frames, sound.rate).toFixed(1)} ms`);
  console.log(`| ${run} | ${(sound.played / sound.rate).toFixed(1)} s | ${gapsMs.length} | `
    + `${gapsMs.filter((ms) => ms > 5).length} | ${worst.toFixed(1)} ms | ${lead === null ? '-' : `${lead.toFixed(0)} ms`} | `
    + `${where.join(', ') || '-'} |`);
  await page.close();
}
console.log(`runs with a gap over 5 ms: ${longest.filter((ms) => ms > 5).length} of ${runs}; `
  + `longest gap of all: ${Math.max(...longest).toFixed(1)} ms`);

await browser.close();
site.server.close();
