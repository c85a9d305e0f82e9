// The page's figures, printed as a table: the download, the time from the
// answer to the first frame, the CPU while the show plays with music, and
// the virtual clock's speed against the native headless run. A measurement,
// not a test: run it with `cmake --build build/web --target page_figures`.
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, openPage, pageDir, runNative, servePage } from './harness.mjs';

const showSeconds = 11512 / (105e6 / 88 / 16384);
const loads = 5;
const playSeconds = 20;
const clockTicksPerSecond = 100;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function row(what, value) {
  console.log(`| ${what} | ${value} |`);
}

// CPU seconds of this process's descendants (the browser's processes), from
// /proc.
function browserCpuSeconds() {
  const rootPid = process.pid;
  const parents = new Map();
  const times = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / clockTicksPerSecond);
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  for (const [pid, seconds] of times) {
    for (let p = parents.get(pid); p > 1; p = parents.get(p)) {
      if (p === rootPid) {
        total += seconds;
        break;
      }
    }
  }
  return total;
}

async function timed(work) {
  const start = performance.now();
  await work();
  return (performance.now() - start) / 1000;
}

const browser = await launchChromium();
const site = await servePage();

console.log('| figure | value |');
console.log('|---|---|');

// The download: every file of the folder, and what one visit asks for
// (with music), as the files are and as their .br and .gz are sent.
const folder = (file) => path.join(pageDir(), file);
const files = readdirSync(pageDir()).filter((file) => statSync(folder(file)).isFile() && !/\.(br|gz)$/.test(file));
const sizes = (list, suffix) => list.reduce((sum, file) => {
  const packed = `${folder(file)}${suffix}`;
  return sum + statSync(suffix && existsSync(packed) ? packed : folder(file)).size;
}, 0);
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const weights = (list) => `${kb(sizes(list, ''))} (brotli: ${kb(sizes(list, '.br'))}, gzip: ${kb(sizes(list, '.gz'))})`;
row('all files of the page', weights(files));
row('  of them the preview picture', kb(sizes(files.filter((file) => file.startsWith('preview.')), '')));
{
  const { page } = await openPage(browser, site.url);
  await page.keyboard.press('1');
  await page.waitForFunction(() => (introTest.sound()?.played ?? 0) > 0);
  await page.close();
  const visited = [...new Set(site.requested.map((name) => (name === '/' ? 'index.html' : name.slice(1))))];
  row('what a visit loads', weights(visited));
  for (const file of visited) row(`  ${file}`, `${kb(sizes([file], ''))} (brotli: ${kb(sizes([file], '.br'))})`);
}

// From the answer to the first frame of the show on the canvas.
for (const answer of ['1', '0']) {
  const delays = [];
  const starts = [];
  for (let i = 0; i < loads; i++) {
    const { page } = await openPage(browser, site.url);
    await page.keyboard.press(answer);
    await page.waitForFunction(() => introTest.measures.firstFrameMs !== null);
    const m = await page.evaluate(() => introTest.measures);
    delays.push(m.firstFrameMs - m.answerMs);
    if (answer === '1') {
      await page.waitForFunction(() => introTest.measures.clockStartedMs !== null);
      starts.push((await page.evaluate(() => introTest.measures.clockStartedMs)) - m.answerMs);
    }
    await page.close();
  }
  row(`answer "${answer}" to the first frame on the canvas (median of ${loads})`, `${median(delays).toFixed(1)} ms`);
  if (answer === '1') row('answer "1" to the sound and the clock started (median)', `${median(starts).toFixed(1)} ms`);
}

// The CPU while the show plays with music, after the first seconds.
{
  const { page } = await openPage(browser, site.url);
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const taskSeconds = async () =>
    (await session.send('Performance.getMetrics')).metrics.find((metric) => metric.name === 'TaskDuration').value;
  const idleStart = [await taskSeconds(), browserCpuSeconds(), performance.now()];
  await page.waitForTimeout(5000);
  const idleEnd = [await taskSeconds(), browserCpuSeconds(), performance.now()];
  await page.keyboard.press('1');
  await page.waitForTimeout(3000);
  const start = [await taskSeconds(), browserCpuSeconds(), performance.now(),
    await page.evaluate(() => ({ ...introTest.measures, ...introTest.sound() }))];
  // Meanwhile: how far the tick of the frame on the canvas is from the
  // tick being heard.
  const offsetsMs = [];
  const until = performance.now() + playSeconds * 1000;
  while (performance.now() < until) {
    const [frame, heard] = await page.evaluate(() => [introTest.frameClock(), introTest.heardClock()]);
    offsetsMs.push((heard - frame) / (105e6 / 88 / 1000));
    await page.waitForTimeout(97);
  }
  const end = [await taskSeconds(), browserCpuSeconds(), performance.now(),
    await page.evaluate(() => ({ ...introTest.measures, ...introTest.sound() }))];
  const share = (a, b, i) => `${(((b[i] - a[i]) / ((b[2] - a[2]) / 1000)) * 100).toFixed(1)} %`;
  row('main thread busy at the prompt (TaskDuration)', share(idleStart, idleEnd, 0));
  row('main thread busy while playing with music (TaskDuration)', share(start, end, 0));
  row('all of Chromium at the prompt (one core = 100 %)', share(idleStart, idleEnd, 1));
  row('all of Chromium while playing with music', share(start, end, 1));
  const wall = end[2] - start[2];
  row('  of it in the program (ticks, frames, the chip)', `${(((end[3].programMs - start[3].programMs) / wall) * 100).toFixed(1)} %`);
  row('  of it in drawing', `${(((end[3].drawMs - start[3].drawMs) / wall) * 100).toFixed(1)} % (${((end[3].draws - start[3].draws) / (wall / 1000)).toFixed(1)} draws/s)`);
  offsetsMs.sort((a, b) => a - b);
  const at = (share) => offsetsMs[Math.floor(share * (offsetsMs.length - 1))].toFixed(1);
  row('the sound ahead of the frame shown (min / median / max)', `${at(0)} / ${at(0.5)} / ${at(1)} ms`);
  row('sound frames missed while playing', `${end[3].missed - start[3].missed} of ${end[3].played - start[3].played}`);
  row('the show ahead of its sound (the lead), at 3 s and at 23 s', `${start[3].leadMs.toFixed(0)} / ${end[3].leadMs.toFixed(0)} ms`);
  await page.close();
}

// The page's thread held up (as by a slow tab, or one the browser woke late):
// how far the show went on, against the time that passed.
for (const answer of ['1', '0']) {
  const { page } = await openPage(browser, site.url);
  await page.keyboard.press(answer);
  await page.waitForTimeout(2000);
  const state = () => page.evaluate(() => ({ wallMs: performance.now(), clock: introTest.frameClock() }));
  for (const stallMs of [1000, 4000]) {
    const before = await state();
    await page.evaluate((ms) => {
      const start = performance.now();
      while (performance.now() - start < ms);
    }, stallMs);
    await page.waitForTimeout(1000);
    const after = await state();
    const shown = (after.clock - before.clock) / (105e6 / 88);
    row(`answer "${answer}", a ${stallMs / 1000} s stall: the show went on`,
      `${shown.toFixed(2)} s in ${((after.wallMs - before.wallMs) / 1000).toFixed(2)} s`);
  }
  await page.close();
}

// The whole show on the virtual clock, against the native headless run.
{
  const inPage = async (answer) => {
    const { page } = await openPage(browser, site.url, '?clock=virtual');
    await page.keyboard.press(answer);
    const seconds = await timed(() => page.evaluate(() => introTest.runTo(Infinity)));
    await page.close();
    return seconds;
  };
  const dir = mkdtempSync(path.join(tmpdir(), 'intro-measure-'));
  const native = (options) => timed(() => runNative(options));
  const runs = {
    pageMusic: [], pageSilent: [], nativeWav: [], nativeSilent: [],
  };
  for (let i = 0; i < 3; i++) {
    runs.pageMusic.push(await inPage('1'));
    runs.pageSilent.push(await inPage('0'));
    runs.nativeWav.push(await native(['--sound', 'on', '--wav', path.join(dir, 'show.wav')]));
    runs.nativeSilent.push(await native(['--sound', 'off']));
  }
  const speed = (list) => `${median(list).toFixed(2)} s, ${(showSeconds / median(list)).toFixed(0)}x real time`;
  row('whole show, page, music (the chip rendered)', speed(runs.pageMusic));
  row('whole show, native, --sound on --wav', speed(runs.nativeWav));
  row('whole show, page, silent', speed(runs.pageSilent));
  row('whole show, native, --sound off', speed(runs.nativeSilent));
}

await browser.close();
site.server.close();
