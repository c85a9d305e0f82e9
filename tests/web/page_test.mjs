// The built page in headless Chromium: its files as a site serves them, the
// prompt on the DOS screen, the answers by key, by button and by a tap on a
// slow line, the sound, ESC, fullscreen, the browser's keys and the keyboard
// alone, what the page says of itself and where it cannot play, a phone's
// screen; and on the virtual clock, frames equal to the native program's
// PNGs pixel for pixel, the whole show's pass records equal to the golden
// runs', and the chip's samples equal to the native WAV. Then the player: a
// start at the address's moment, pause and its steps, the bar's seeks, its
// link, its touch buttons and its keys.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import {
  fnv1a32, goldenLines, launchChromium, nativeScenes, openPage, pageDir, readPng, readPngBytes, runNative, servePage,
  wavSamples,
} from './harness.mjs';

const chipRate = 49716;
const vgaWidth = 720;
const vgaHeight = 400;
// A frame from each scene, and the last one.
const frameTicks = [1500, 3500, 5800, 8000, 10600, 11512];
// The frame that the page's preview picture shows.
const previewTick = 3000;
// The golden run with keys (tests/golden/README.md): an extended key (0 and
// the scan code of the up arrow, "H") at tick 100, then "x" at each tick;
// here one of them is "ä", code page 437's 0x84, which skips the same.
const skipKeys = [[100, 'ArrowUp'], [1165, 'x'], [1973, 'ä'], ...[4253, 6533, 9573, 10772].map((tick) => [tick, 'x'])];

let browser;
let site;
const native = {};

before(async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'intro-page-'));
  native.dir = dir;
  native.wav = path.join(dir, 'show.wav');
  native.png = (tick) => path.join(dir, `${tick}.png`);
  native.scenes = await nativeScenes();
  const screens = [...frameTicks, previewTick, native.scenes[3].tick]
    .flatMap((tick) => ['--screen-at', `${tick}:${native.png(tick)}`]);
  [browser, site] = await Promise.all([
    launchChromium(),
    servePage(),
    runNative(['--sound', 'on', '--wav', native.wav, ...screens]),
  ]);
});

after(async () => {
  await browser?.close();
  site?.server.close();
});

// The first chip sample at or after the start of tick `tick` (16384 timer
// clocks a tick, 24 a chip sample), where a run from there begins, and the
// sample that the start of the tick falls in.
const firstSampleOf = (tick) => Math.ceil((tick * 16384) / 24);
const sampleAtTick = (tick) => Math.floor((tick * 16384) / 24);

// The native WAV's samples [first, first + count) hashed as the page hashes
// a stretch of its own.
function wavStretch(first, count) {
  native.samples ??= wavSamples(native.wav);
  return { first, samples: count, hash: fnv1a32(native.samples.subarray(2 * first, 2 * (first + count))) };
}

// The tick of a pass record.
const passTick = (line) => Number(line.split(' ')[0]);

// The page on the virtual clock, the question answered, run to `tick`.
async function virtualPageAt(answer, tick) {
  const opened = await openPage(browser, site.url, '?clock=virtual');
  await opened.page.keyboard.press(answer);
  assert.equal(await opened.page.evaluate((to) => introTest.runTo(to), tick), tick);
  return opened;
}

// The page's pass records are a whole golden run's, named by its first
// difference.
function assertGoldenRun(passes, name) {
  const golden = goldenLines(name);
  const differs = golden.findIndex((line, i) => passes[i] !== line);
  assert.equal(differs, -1, `pass ${differs}: page "${passes[differs]}", golden "${golden[differs]}"`);
  assert.equal(passes.length, golden.length);
}

function bytes(base64) {
  return Buffer.from(base64, 'base64');
}

// A canvas as the page hands it over: its PNG decoded.
function decoded(dataUrl) {
  return readPngBytes(bytes(dataUrl.slice(dataUrl.indexOf(',') + 1)));
}

// Row `row` of a text page as its 80 characters.
function textRow(cells, row) {
  let text = '';
  for (let column = 0; column < 80; column++) text += String.fromCharCode(cells[2 * (80 * row + column)]);
  return text;
}

// A key that types `character`, as a keyboard with that key sends it (the
// keyboard that playwright knows has no "ä").
async function pressCharacter(session, character) {
  for (const type of ['keyDown', 'keyUp']) {
    await session.send('Input.dispatchKeyEvent', { type, key: character, text: character, unmodifiedText: character });
  }
}

function assertFourByThree(shown) {
  const [width, height] = shown;
  assert.ok(width > 0 && Math.abs(width / height - 4 / 3) < 0.01, `shown at ${width}x${height}`);
}

// The first pixel where two RGBA pictures differ, or null.
function firstDifference(actual, expected, width) {
  for (let i = 0; i < expected.length; i++) {
    if (actual[i] !== expected[i]) return { x: (i >> 2) % width, y: Math.floor((i >> 2) / width) };
  }
  return null;
}

// The canvas shown is the frame scaled up by whole numbers: each of its
// pixels is the frame's pixel at the same place.
function assertViewShowsFrame(view, frame) {
  const scaleX = view.width / vgaWidth;
  const scaleY = view.height / vgaHeight;
  assert.ok(Number.isInteger(scaleX) && Number.isInteger(scaleY), `view ${view.width}x${view.height}`);
  const rgba = view.data;
  for (let y = 0; y < view.height; y++) {
    for (let x = 0; x < view.width; x++) {
      const shown = (y * view.width + x) * 4;
      const source = (Math.floor(y / scaleY) * vgaWidth + Math.floor(x / scaleX)) * 4;
      if (rgba.readUInt32LE(shown) !== frame.readUInt32LE(source)) assert.fail(`the view differs at ${x},${y}`);
    }
  }
}

// A file of the site as it is served: NAME.HASH.EXT, where HASH is the first
// 8 hex digits of its content's SHA-256, or index.html.
function servedName(file) {
  if (file === 'index.html') return file;
  const match = /^(.+)\.([0-9a-f]{8})(\.[a-z]+)$/.exec(file);
  assert.ok(match, `${file} carries no hash`);
  const bytes = readFileSync(path.join(pageDir(), file));
  assert.equal(match[2], createHash('sha256').update(bytes).digest('hex').slice(0, 8), `${file}: not its content's hash`);
  return match[1] + match[3];
}

test('the page is static files of a few hundred kilobytes, named by their content, beside their .br and .gz', () => {
  const files = readdirSync(pageDir());
  const served = files.filter((file) => !/\.(br|gz)$/.test(file));
  const names = served.map(servedName);
  for (const file of ['index.html', 'intro.js', 'intro.wasm', 'page.js', 'page.css', 'fm_output.js', 'notices.txt',
    'LGPL-2.1.txt', 'manifest.webmanifest', 'preview.png', 'icon-32.png']) {
    assert.ok(names.includes(file), `${file} is missing`);
  }
  const pictures = served.filter((file) => file.endsWith('.png'));
  const texts = served.filter((file) => /\.(html|js|css|webmanifest)$/.test(file));
  for (const file of served) {
    const bytes = readFileSync(path.join(pageDir(), file));
    if (!pictures.includes(file)) {
      assert.ok(brotliDecompressSync(readFileSync(path.join(pageDir(), `${file}.br`))).equals(bytes), `${file}.br`);
      assert.ok(gunzipSync(readFileSync(path.join(pageDir(), `${file}.gz`))).equals(bytes), `${file}.gz`);
    }
    // Every file of the site that it names is there, by its hashed name.
    if (texts.includes(file)) {
      for (const [, named] of bytes.toString().matchAll(/["'](\.\/[^"']*\.(?:html|js|css|wasm|png|txt|webmanifest))["']/g)) {
        assert.ok(served.includes(named.slice(2)), `${file} names ${named}, which is not there`);
      }
    }
  }
  const total = served.filter((file) => !pictures.includes(file))
    .reduce((sum, file) => sum + statSync(path.join(pageDir(), file)).size, 0);
  assert.ok(total < 300 * 1024, `${total} bytes`);
});

test('the prompt: the notice on the DOS screen at 4:3, and the answers as buttons', async () => {
  const { page, errors } = await openPage(browser, site.url);
  const cells = bytes(await page.evaluate(() => introTest.cells()));
  // The notice as the BIOS teletype writes it: from row 3, "-Orvo" on row
  // 5, the two answers on rows 8 and 9, the prompt on row 11.
  assert.equal(textRow(cells, 3).trimEnd(), 'Jotta \x84\x84nikortti toimisi ilman suurempia ongelmia, on sen hyv\x84 olla');
  assert.equal(textRow(cells, 4).trimEnd(), 'mahdollisimman yhteensopiva Creative Labsin Sound Blasterin kanssa.');
  assert.equal(textRow(cells, 5).trimEnd(), '-Orvo Huipelikka');
  assert.equal(textRow(cells, 8).trimEnd(), '      [1] Soundblaster/Adlib');
  assert.equal(textRow(cells, 9).trimEnd(), '      [0] Ei \x84\x84nt\x84');
  assert.equal(textRow(cells, 11).trimEnd(), '>');
  for (let i = 1; i < cells.length; i += 2) assert.equal(cells[i], 0x07, 'light grey on black');
  assertFourByThree(await page.evaluate(() => introTest.shown()));
  const buttons = await page.locator('#answers button').allTextContents();
  assert.deepEqual(buttons, ['[1] Soundblaster/Adlib', '[0] Ei ääntä']);
  // Beside them, once, the note for viewers sensitive to flashing pictures.
  assert.match(await page.locator('#flashing:visible').textContent(), /flashing lights .* photosensitive epilepsy/s);
  assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /needs JavaScript/);
  // Other keys are consumed silently: the prompt stays.
  await page.keyboard.press('2');
  await page.keyboard.press('Escape');
  await page.waitForTimeout(100);
  assert.equal(textRow(bytes(await page.evaluate(() => introTest.cells())), 11).trimEnd(), '>');
  assert.equal(await page.evaluate(() => introTest.measures.answerMs), null);
  assert.deepEqual(errors, []);
  await page.close();
});

test('"1" starts the show with its sound; ESC ends it', async () => {
  const { page, errors } = await openPage(browser, site.url);
  await page.keyboard.press('1');
  // Half a second of the chip's sound has played, and it is not silence.
  await page.waitForFunction((rate) => (introTest.sound()?.played ?? 0) > rate / 2, chipRate);
  const sound = await page.evaluate(() => introTest.sound());
  assert.equal(sound.state, 'running');
  assert.ok(sound.peak > 1000, `peak ${sound.peak}`);
  const measures = await page.evaluate(() => introTest.measures);
  assert.ok(measures.firstFrameMs > measures.answerMs);
  // The show's screen: the half-block character in every cell.
  const cells = bytes(await page.evaluate(() => introTest.cells()));
  for (let i = 0; i < cells.length; i += 2) assert.equal(cells[i], 0xdf, `cell ${i / 2}`);
  assert.equal(await page.locator('#answers').isHidden(), true);
  assert.equal(await page.locator('#flashing').isHidden(), true);
  await page.keyboard.press('Escape');
  await page.evaluate(() => introTest.ended);
  assert.match(await page.locator('#status').textContent(), /ended/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('where the page has only a ScriptProcessor at its own rate, the sound plays resampled', async () => {
  const { page, errors } = await openPage(browser, site.url, '?sound=script');
  await page.keyboard.press('1');
  await page.waitForFunction(() => (introTest.sound()?.played ?? 0) > introTest.sound().rate / 2);
  const sound = await page.evaluate(() => introTest.sound());
  assert.equal(sound.state, 'running');
  assert.notEqual(sound.rate, chipRate);
  assert.ok(sound.peak > 1000, `peak ${sound.peak}`);
  await page.keyboard.press('Escape');
  await page.evaluate(() => introTest.ended);
  // Chromium says what such a page is told.
  assert.deepEqual(errors.filter((error) => !error.startsWith('The ScriptProcessorNode is deprecated.')), []);
  await page.close();
});

test('the button "0" answers without sound, and fullscreen keeps 4:3', async () => {
  const { page, errors } = await openPage(browser, site.url);
  await page.locator('#answers button[data-key="0"]').click();
  await page.waitForFunction(() => introTest.measures.firstFrameMs !== null);
  assert.equal(await page.evaluate(() => introTest.sound()), null);
  const before = await page.evaluate(() => introTest.shown());
  await page.locator('#fullscreen').click();
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  await page.waitForFunction((width) => introTest.shown()[0] !== width, before[0]);
  const full = await page.evaluate(() => introTest.shown());
  assertFourByThree(full);
  const screenSize = await page.evaluate(() => [innerWidth, innerHeight]);
  assert.ok(Math.abs(full[0] - Math.min(screenSize[0], (screenSize[1] * 4) / 3)) < 1, `${full} in ${screenSize}`);
  // In fullscreen ESC leaves fullscreen and the show goes on; the next ESC
  // is the show's.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.fullscreenElement === null);
  const clock = await page.evaluate(() => introTest.frameClock());
  await page.waitForFunction((from) => introTest.frameClock() > from, clock);
  assert.equal(await page.evaluate(() => introTest.measures.endedMs), null);
  await page.keyboard.press('Escape');
  await page.evaluate(() => introTest.ended);
  assert.deepEqual(errors, []);
  await page.close();
});

// The keydown events that reached the window (after the page's own
// listener), with whether the page took them from the browser.
async function recordKeys(page) {
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => keysSeen.push([event.key, event.defaultPrevented]));
  });
}

test('Tab walks the controls with a visible focus ring, the browser keeps its keys, the keyboard alone answers', async () => {
  const { page, errors } = await openPage(browser, site.url);
  // From the start of the page, Tab reaches every control in turn, and each
  // shows that it has the focus.
  const focused = [];
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('Tab');
    focused.push(await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return [document.activeElement.textContent, style.outlineStyle, parseFloat(style.outlineWidth)];
    }));
  }
  assert.deepEqual(focused.map(([text]) => text),
    ['[1] Soundblaster/Adlib', '[0] Ei ääntä', 'Fullscreen', 'Third-party notices', 'LGPL 2.1']);
  for (const [text, style, width] of focused) assert.ok(style !== 'none' && width >= 2, `${text}: ${style} ${width}px`);
  for (let i = 0; i < 3; i++) await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '[0] Ei ääntä');
  // The browser's keys reach it; the show's (a character, ESC) are taken.
  await recordKeys(page);
  for (const key of ['Tab', 'Shift+Tab', 'F5', 'F12', 'Control+KeyR', 'x', 'Escape']) await page.keyboard.press(key);
  await page.waitForFunction(() => keysSeen.at(-1)?.[0] === 'Escape');
  assert.deepEqual((await page.evaluate(() => keysSeen)).filter(([key]) => key !== 'Control' && key !== 'Shift'),
    [['Tab', false], ['Tab', false], ['F5', false], ['F12', false], ['r', false], ['x', true], ['Escape', true]]);
  // Enter presses the focused answer.
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '[0] Ei ääntä');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => introTest.measures.firstFrameMs !== null);
  assert.equal(await page.evaluate(() => introTest.sound()), null);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page says what it is: English, the answers Finnish, a title, a description, icons, a preview', async () => {
  const { page, errors } = await openPage(browser, site.url);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  assert.equal(await page.locator('#answers').getAttribute('lang'), 'fi');
  const title = await page.title();
  assert.match(title, /DOS .*intro/);
  const meta = (selector) => page.locator(`meta[${selector}]`).getAttribute('content');
  const description = await meta('name="description"');
  assert.ok(description.length >= 50 && description.length <= 200, description);
  assert.equal(await meta('name="twitter:card"'), 'summary_large_image');
  for (const tag of ['property="og:title"', 'property="og:description"', 'property="og:image:alt"']) {
    assert.ok((await meta(tag)).length > 10, tag);
  }
  // The preview is the show's frame at tick 3000 at 4:3: each of its 80x50
  // pixels a block of 15x18.
  const file = (url) => path.join(pageDir(), url.replace(/^\.\//, ''));
  assert.equal(await meta('name="twitter:image"'), await meta('property="og:image"'));
  const preview = readPng(file(await meta('property="og:image"')));
  assert.deepEqual([preview.width, preview.height], [1200, 900]);
  const frame = readPng(native.png(previewTick));
  for (let y = 0; y < 50; y++) {
    for (let x = 0; x < 80; x++) {
      const shown = preview.data.readUInt32LE(((y * 18 + 9) * 1200 + x * 15 + 7) * 4);
      assert.equal(shown, frame.data.readUInt32LE(((y * 8 + 4) * vgaWidth + x * 9 + 4) * 4), `pixel ${x},${y}`);
    }
  }
  // The icons are there at the sizes they are named with.
  const manifest = JSON.parse(readFileSync(file(await page.locator('link[rel="manifest"]').getAttribute('href'))));
  assert.equal(manifest.display, 'fullscreen');
  const icons = await page.locator('link[rel~="icon"], link[rel="apple-touch-icon"]').evaluateAll(
    (links) => links.map((link) => ({ src: link.getAttribute('href'), sizes: link.getAttribute('sizes') })));
  icons.push(...manifest.icons);
  assert.ok(icons.length >= 5);
  for (const { src, sizes } of icons) {
    const icon = readPng(file(src));
    assert.equal(`${icon.width}x${icon.height}`, sizes, src);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('with JavaScript off, without WebAssembly, or opened as a file, the page says so in plain words', async () => {
  const noScript = await browser.newContext({ javaScriptEnabled: false });
  const page = await noScript.newPage();
  await page.goto(site.url);
  assert.match(await page.evaluate(() => document.body.innerText), /^This page plays .* it needs JavaScript/);
  assert.equal(await page.locator('#answers').isVisible(), false);
  await noScript.close();

  const noWasm = await browser.newContext();
  await noWasm.addInitScript(() => delete globalThis.WebAssembly);
  const withoutWasm = await noWasm.newPage();
  await withoutWasm.goto(site.url);
  await withoutWasm.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.match(await withoutWasm.locator('#status').textContent(), /^This browser cannot run WebAssembly/);
  await noWasm.close();

  const asFile = await browser.newPage();
  await asFile.goto(`file://${path.resolve(pageDir(), 'index.html')}`);
  assert.match(await asFile.locator('#status').textContent(), /has to be served .*python3 -m http\.server/);
  await asFile.close();
});

test('on a slow line, an answer tapped before the program is there starts the show once it is', async () => {
  // A server of its own, to see what one visit asks for.
  const slowSite = await servePage();
  const context = await browser.newContext({ viewport: { width: 412, height: 800 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => ['error', 'warning'].includes(message.type()) && errors.push(message.text()));
  const session = await context.newCDPSession(page);
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions',
    { offline: false, latency: 560, downloadThroughput: 180000, uploadThroughput: 180000 });
  // The program is held back until the answer has been tapped.
  let tapped;
  const answered = new Promise((resolve) => {
    tapped = resolve;
  });
  await page.route('**/intro.*.wasm', async (route) => {
    await answered;
    await route.continue();
  });
  await page.addInitScript(() => {
    window.statusLines = [];
    addEventListener('DOMContentLoaded', () => {
      const status = document.getElementById('status');
      new MutationObserver(() => statusLines.push(status.textContent)).observe(status, { childList: true });
    });
  });
  await page.goto(slowSite.url, { waitUntil: 'commit' });
  await page.locator('#answers button[data-key="1"]').tap();
  // The tap answered, and its handler made the audio output, as browsers
  // let only a gesture do.
  assert.deepEqual(await page.evaluate(() => [introTest.measures.answerMs !== null, document.getElementById('answers').hidden,
    introTest.sound() !== null]), [true, true, true]);
  tapped();
  await page.evaluate(() => introTest.running);
  await page.waitForFunction((rate) => (introTest.sound()?.played ?? 0) > rate / 2, chipRate);
  const cells = bytes(await page.evaluate(() => introTest.cells()));
  for (let i = 0; i < cells.length; i += 2) assert.equal(cells[i], 0xdf, `cell ${i / 2}`);
  // The progress line counted the program's bytes up to all of them, and
  // said that the answer waits for it.
  const lines = (await page.evaluate(() => statusLines)).filter((line) => line.startsWith('Loading'));
  assert.ok(lines.length > 0);
  const last = /^Loading the program: (\d+) of (\d+) kB; the show starts once it is here\.$/.exec(lines.at(-1));
  assert.ok(last && last[1] === last[2], lines.at(-1));
  // The program came once: its preload served the page's fetch.
  assert.equal(slowSite.requested.filter((name) => name.endsWith('.wasm')).length, 1);
  assert.deepEqual(errors, []);
  await context.close();
  slowSite.server.close();
});

test('on a phone upright the picture fills the width, sideways the height; controls a finger wide, nothing sideways', async () => {
  const context = await browser.newContext(
    { viewport: { width: 412, height: 800 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(site.url);
  await page.evaluate(() => introTest.running);
  await page.waitForFunction(() => atob(introTest.cells()).includes('>'));
  const layout = () => page.evaluate(() => {
    const view = document.getElementById('view').getBoundingClientRect();
    const controls = [...document.querySelectorAll('#controls :is(button, a)')]
      .map((control) => control.getBoundingClientRect()).filter((box) => box.width > 0);
    return {
      view: [view.left, view.top, view.width, view.height], controls: controls.map((box) => [box.left, box.top, box.width, box.height]),
      scrollWidth: document.documentElement.scrollWidth, innerWidth, innerHeight,
      rendering: getComputedStyle(document.getElementById('view')).imageRendering,
    };
  });
  const upright = await layout();
  assert.deepEqual(upright.view.slice(2).map(Math.round), [412, 309]);
  assert.equal(upright.rendering, 'pixelated');
  assert.ok(upright.scrollWidth <= upright.innerWidth, `${upright.scrollWidth} wide`);
  for (const [left, top, width, height] of upright.controls) {
    assert.ok(width >= 44 && height >= 44, `${width}x${height}`);
    assert.ok(top >= upright.view[1] + upright.view[3], 'below the picture');
    assert.ok(left >= 0 && left + width <= upright.innerWidth);
  }
  await page.setViewportSize({ width: 800, height: 412 });
  await page.waitForFunction(() => Math.round(introTest.shown()[1]) === innerHeight);
  const sideways = await layout();
  assertFourByThree(sideways.view.slice(2));
  assert.ok(sideways.scrollWidth <= sideways.innerWidth, `${sideways.scrollWidth} wide`);
  for (const [left, , width, height] of sideways.controls) {
    assert.ok(width >= 44 && height >= 44, `${width}x${height}`);
    assert.ok(left >= sideways.view[0] + sideways.view[2], 'beside the picture');
  }
  await context.close();
});

test('on the virtual clock: frames equal the native PNGs, the passes the golden run, the sound the WAV', async (t) => {
  const { page, errors } = await openPage(browser, site.url, '?clock=virtual');
  await page.keyboard.press('1');
  for (const tick of frameTicks) {
    await t.test(`frame at tick ${tick}`, async () => {
      assert.equal(await page.evaluate((to) => introTest.runTo(to), tick), tick === frameTicks.at(-1) ? null : tick);
      const frame = decoded(await page.evaluate(() => introTest.pixels('frame')));
      assert.equal(frame.width, vgaWidth);
      assert.equal(frame.height, vgaHeight);
      const expected = readPng(native.png(tick)).data;
      assert.equal(firstDifference(frame.data, expected, vgaWidth), null);
      assertViewShowsFrame(decoded(await page.evaluate(() => introTest.pixels('view'))), frame.data);
      assertFourByThree(await page.evaluate(() => introTest.shown()));
    });
  }
  assertGoldenRun(await page.evaluate(() => introTest.passes), 'show.hashes');
  const samples = wavSamples(native.wav);
  assert.deepEqual(await page.evaluate(() => introTest.pcm()), [{ first: 0, samples: samples.length / 2, hash: fnv1a32(samples) }]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('on the virtual clock: keys skip as in the native run with keys', async () => {
  const { page, errors } = await openPage(browser, site.url, '?clock=virtual');
  await page.keyboard.press('0');
  // A key typed while the clock stands at a tick is handled with the next.
  const session = await page.context().newCDPSession(page);
  for (const [tick, key] of skipKeys) {
    assert.equal(await page.evaluate((to) => introTest.runTo(to), tick - 1), tick - 1);
    if (key.length === 1) await pressCharacter(session, key);
    else await page.keyboard.press(key);
  }
  assert.equal(await page.evaluate(() => introTest.runTo(Infinity)), null);
  assertGoldenRun(await page.evaluate(() => introTest.passes), 'skips.hashes');
  assert.deepEqual(await page.evaluate(() => introTest.pcm()), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('#t=scene3 opens the show at the globe\'s first frame after the question, its pages and sound the whole run\'s', async () => {
  const start = native.scenes[3].tick;
  const { page, errors } = await openPage(browser, site.url, '?clock=virtual#t=scene3');
  assert.equal(textRow(bytes(await page.evaluate(() => introTest.cells())), 11).trimEnd(), '>');
  await page.keyboard.press('1');
  assert.equal(await page.evaluate((to) => introTest.runTo(to), start), start);
  const frame = decoded(await page.evaluate(() => introTest.pixels('frame')));
  assert.equal(firstDifference(frame.data, readPng(native.png(start)).data, vgaWidth), null);
  const end = start + 300;
  assert.equal(await page.evaluate((to) => introTest.runTo(to), end), end);
  assert.deepEqual(await page.evaluate(() => introTest.passes), goldenLines('show.hashes').slice(start, end + 1));
  const first = firstSampleOf(start);
  assert.deepEqual(await page.evaluate(() => introTest.pcm()), [wavStretch(first, sampleAtTick(end) - first)]);
  assert.deepEqual(errors, []);
  await page.close();

  // On the page's clock too, the first frame of the show drawn is the globe's.
  const live = await openPage(browser, site.url, '#t=scene3');
  await live.page.keyboard.press('1');
  await live.page.waitForFunction(() => introTest.measures.firstPosition !== null);
  assert.equal(await live.page.evaluate(() => introTest.measures.firstPosition), start);
  assert.deepEqual(live.errors, []);
  await live.page.close();
});

test('a #t= that names no moment of the show is told in one console line, and the show plays from its start', async () => {
  for (const moment of ['scene9', '2:99', 'soon']) {
    const { page, errors } = await openPage(browser, site.url, `?clock=virtual#t=${moment}`);
    assert.equal(errors.length, 1, errors.join('\n'));
    assert.ok(errors[0].startsWith(`intro: #t=${moment} is ignored: `), errors[0]);
    assert.equal(await page.locator('#status').textContent(), '');
    await page.keyboard.press('0');
    assert.equal(await page.evaluate(() => introTest.runTo(5)), 5);
    assert.deepEqual(await page.evaluate(() => introTest.passes), goldenLines('show.hashes').slice(0, 6));
    await page.close();
  }
});

test('paused on the virtual clock, "." steps one tick and other keys count for nothing: the run is one never paused', async () => {
  const { page, errors } = await virtualPageAt('1', 3000);
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => introTest.paused());
  assert.equal(await page.locator('#pause').getAttribute('aria-label'), 'Play');
  // Keys are taken in order, so a step after the others shows that they
  // were taken; a skip among them would show in the passes.
  for (const key of ['.', 'x', 'ArrowUp', '.', 'Enter', '.']) {
    const passes = await page.evaluate(() => introTest.passes.length);
    await page.keyboard.press(key);
    if (key === '.') await page.waitForFunction((n) => introTest.passes.length === n + 1, passes);
  }
  assert.equal(await page.evaluate(() => introTest.passes.length), 3004);
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => !introTest.paused());
  assert.equal(await page.evaluate(() => introTest.runTo(Infinity)), null);
  assertGoldenRun(await page.evaluate(() => introTest.passes), 'show.hashes');
  const samples = wavSamples(native.wav);
  assert.deepEqual(await page.evaluate(() => introTest.pcm()), [wavStretch(0, samples.length / 2)]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the Pause key holds the picture and silences the sound as the cursor blinks on; a second press goes on from there', async () => {
  const { page, errors } = await openPage(browser, site.url);
  await page.keyboard.press('1');
  await page.waitForFunction((rate) => (introTest.sound()?.played ?? 0) > rate / 2, chipRate);
  await page.keyboard.press('Pause');
  // Held once the sound has faded out and the audio output is suspended.
  await page.waitForFunction(() => introTest.paused() && introTest.sound().state === 'suspended');
  const look = () => page.evaluate(() => ({
    position: introTest.position(), frame: introTest.frameClock(), heard: introTest.heardClock(),
    cells: introTest.cells(), played: introTest.sound().played,
  }));
  const held = await look();
  // The page draws only as the cursor's blink turns (every 8 of the card's
  // frames): 8 turns later, the picture and the sound are where they were.
  const heldDraws = await page.evaluate(() => introTest.measures.heldDraws);
  await page.waitForFunction((n) => introTest.measures.heldDraws >= n + 8, heldDraws);
  assert.deepEqual(await look(), held);
  assert.equal(await page.locator('#pause').getAttribute('aria-label'), 'Play');
  await page.keyboard.press('Pause');
  await page.waitForFunction((played) => !introTest.paused() && introTest.sound().state === 'running'
    && introTest.sound().played > played && introTest.position() > introTest.measures.holds.at(-1).before.heard / 16384,
  held.played);
  // It went on where it held: the heard clock the same, the show's clock
  // less than a tick from where it stood, so that no tick was lost and none
  // came in a burst.
  const [hold, letGo] = (await page.evaluate(() => introTest.measures.holds)).slice(-2);
  assert.deepEqual([hold.held, letGo.held], [true, false]);
  assert.equal(letGo.after.heard, letGo.before.heard);
  assert.ok(Math.abs(letGo.after.clock - letGo.before.clock) < 16384, `${letGo.before.clock} to ${letGo.after.clock}`);
  assert.equal(await page.locator('#pause').getAttribute('aria-label'), 'Pause');
  await page.keyboard.press('Escape');
  await page.evaluate(() => introTest.ended);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a tap on the picture shows the bar with large Skip and Stop: Skip skips 96 ticks as a key does, Stop ends the show', async () => {
  const context = await browser.newContext(
    { viewport: { width: 412, height: 800 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => ['error', 'warning'].includes(message.type()) && errors.push(message.text()));
  await page.goto(`${site.url}?clock=virtual`);
  await page.evaluate(() => introTest.running);
  await page.waitForFunction(() => atob(introTest.cells()).includes('>'));
  await page.locator('#answers button[data-key="0"]').tap();
  assert.equal(await page.evaluate(() => introTest.runTo(1000)), 1000);
  assert.equal((await page.evaluate(() => introTest.bar())).shown, false);
  await page.locator('#view').tap();
  assert.deepEqual(await page.evaluate(() => [introTest.bar().shown, introTest.bar().touch]), [true, true]);
  // Real buttons, by the names a screen reader reads, a finger wide.
  for (const [name, least] of [['Skip', 56], ['Stop', 56], ['Pause', 44], ['Copy link', 44]]) {
    const box = await page.getByRole('button', { name, exact: true }).boundingBox();
    assert.ok(box && box.width >= least && box.height >= least, `${name}: ${JSON.stringify(box)}`);
  }
  await page.getByRole('button', { name: 'Skip', exact: true }).tap();
  assert.equal(await page.evaluate(() => introTest.runTo(1010)), 1010);
  const last = (await page.evaluate(() => introTest.passes.at(-1))).split(' ').map(Number);
  assert.deepEqual(last.slice(0, 2), [1010, 1010 + 96]);
  assert.equal(await page.evaluate(() => introTest.position()), 1010 + 96);
  assert.match((await page.evaluate(() => introTest.bar())).time, /^0:15 \/ 2:38$/);
  // Stop is ESC: taken with the next tick, the show ends there.
  await page.getByRole('button', { name: 'Stop', exact: true }).tap();
  assert.equal(await page.evaluate(() => introTest.runTo(Infinity)), null);
  const passes = await page.evaluate(() => introTest.passes);
  assert.deepEqual([passes.length, passTick(passes.at(-1))], [1012, 1011]);
  assert.match(await page.locator('#status').textContent(), /ended/);
  assert.deepEqual(errors, []);
  await context.close();
});

// The track's box on the page, and a point at `share` of its width.
async function trackPoint(page, share) {
  const box = await page.locator('#track').boundingBox();
  return [box.x + box.width * share, box.y + box.height / 2];
}

// Where the bar's label says a click at [x, y] lands: the mouse moved there
// (a move shows the bar).
async function pointAt(page, [x, y]) {
  await page.mouse.move(x - 5, y);
  await page.mouse.move(x, y);
  return page.evaluate(() => introTest.bar().lastPointed);
}

// The tick that the native program starts at for this --start: the first
// pass of a run from there to the last frame.
async function nativeStart(where) {
  const hashes = path.join(native.dir, 'start.hashes');
  await runNative(['--sound', 'off', '--start', where, '--ticks', String(frameTicks.at(-1)), '--hashes', hashes]);
  return passTick(readFileSync(hashes, 'utf8'));
}

test('a click on the bar lands where its label says, the address following; a seek while paused stays paused', async () => {
  const { page, errors } = await virtualPageAt('1', 500);
  const historyLength = await page.evaluate(() => history.length);
  const at = await trackPoint(page, 0.7);
  const said = await pointAt(page, at);
  assert.match(said.text, /^Globe \d:\d\d$/);
  await page.mouse.click(...at);
  await page.waitForFunction(() => introTest.runs() === 2 && introTest.passes.length > 501);
  const start = passTick(await page.evaluate(() => introTest.passes[501]));
  assert.ok(Math.abs(start - said.tick) <= 1, `the bar said ${said.tick}, the show went to ${start}`);
  // The address names the moment, as --start takes it; no history entry.
  const hash = await page.evaluate(() => location.hash);
  assert.match(hash, /^#t=\d:\d\d\.\d\d$/);
  assert.equal(await nativeStart(hash.slice(3)), start);
  assert.equal(await page.evaluate(() => history.length), historyLength);
  // The pages and the sound from there are the whole run's.
  assert.equal(await page.evaluate((to) => introTest.runTo(to), start + 200), start + 200);
  const golden = goldenLines('show.hashes');
  assert.deepEqual(await page.evaluate(() => introTest.passes), [...golden.slice(0, 501), ...golden.slice(start, start + 201)]);
  const first = firstSampleOf(start);
  assert.deepEqual(await page.evaluate(() => introTest.pcm()),
    [wavStretch(0, sampleAtTick(500)), wavStretch(first, sampleAtTick(start + 200) - first)]);

  // Paused, a seek shows the page of that moment and stays paused.
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => introTest.paused());
  const back = await trackPoint(page, 0.3);
  const saidBack = await pointAt(page, back);
  const passes = await page.evaluate(() => introTest.passes.length);
  await page.mouse.click(...back);
  await page.waitForFunction((n) => introTest.runs() === 3 && introTest.passes.length === n + 1, passes);
  assert.equal(passTick(await page.evaluate(() => introTest.passes.at(-1))), saidBack.tick);
  assert.equal(await page.evaluate(() => introTest.paused()), true);
  assert.equal(await page.locator('#pause').getAttribute('aria-label'), 'Play');
  await page.keyboard.press('.');
  await page.waitForFunction((n) => introTest.passes.length === n + 2, passes);
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => !introTest.paused());
  assert.equal(await page.evaluate((to) => introTest.runTo(to), saidBack.tick + 50), saidBack.tick + 50);
  assert.deepEqual((await page.evaluate(() => introTest.passes)).slice(passes), golden.slice(saidBack.tick, saidBack.tick + 51));
  assert.deepEqual(errors, []);
  await page.close();
});

test('on the page\'s clock a click at 95 % of the bar lands in the last scene, with its music; ESC then ends the show', async () => {
  const { page, errors } = await openPage(browser, site.url);
  await page.keyboard.press('1');
  await page.waitForFunction((rate) => (introTest.sound()?.played ?? 0) > rate / 4, chipRate);
  const at = await trackPoint(page, 0.95);
  await pointAt(page, at);
  await page.mouse.click(...at);
  await page.waitForFunction(() => introTest.runs() === 2 && introTest.measures.seeks[0].frameMs !== null);
  const position = await page.evaluate(() => introTest.position());
  assert.ok(position >= native.scenes[4].tick, `at ${position}`);
  const { played } = await page.evaluate(() => introTest.sound());
  await page.waitForFunction(([from, rate]) => introTest.sound().played > from + rate / 4, [played, chipRate]);
  // The picture goes on too: on a busy machine its next frame may come after the sound's quarter second.
  await page.waitForFunction((from) => introTest.position() > from, position);
  await page.keyboard.press('Escape');
  await page.evaluate(() => introTest.ended);
  assert.deepEqual(errors, []);
  await page.close();
});

test('"Copy link" copies the address of the moment shown, and the page opens there', async () => {
  const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url.replace(/\/$/, '') });
  const { page, errors } = await openPage(context, site.url, '?clock=virtual');
  await page.keyboard.press('0');
  assert.equal(await page.evaluate(() => introTest.runTo(4000)), 4000);
  const box = await page.getByRole('button', { name: 'Copy link', exact: true }).boundingBox();
  await page.mouse.move(box.x, box.y);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied a link'));
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(link, /\?clock=virtual#t=0:54\.\d\d$/);
  const opened = await openPage(context, link);
  await opened.page.keyboard.press('0');
  assert.equal(await opened.page.evaluate(() => introTest.runTo(4000)), 4000);
  assert.deepEqual(await opened.page.evaluate(() => introTest.passes), [goldenLines('show.hashes')[4000]]);
  assert.deepEqual([...errors, ...opened.errors], []);
  await context.close();
});

test('the keyboard reaches the bar: Tab shows it, Enter on the pause button pauses and goes on, the track\'s keys seek', async () => {
  const { page, errors } = await virtualPageAt('0', 2000);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pause');
  assert.equal((await page.evaluate(() => introTest.bar())).shown, true);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => introTest.paused());
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !introTest.paused());
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'track');
  await page.keyboard.press('PageDown');
  await page.waitForFunction(() => introTest.runs() === 2 && introTest.passes.length > 2001);
  assert.equal(passTick(await page.evaluate(() => introTest.passes.at(-1))), native.scenes[1].tick);
  assert.deepEqual(errors, []);
  await page.close();
});
