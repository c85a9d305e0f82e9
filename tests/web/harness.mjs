// What the page's tests and measurements share: the built page served on
// 127.0.0.1, headless Chromium driven by playwright-core, the native program
// to compare with, and small readers of its files.
//
// Settings come from the environment (the CMake test rules set them):
//   INTRO_PAGE_DIR    the built page (build/web/page)
//   INTRO_NATIVE      the native program (build/web/native/bin/intro)
//   INTRO_GOLDEN_DIR  tests/golden
//   CHROMIUM          the browser (default: chromium on PATH)
import { execFile } from 'node:child_process';
import { accessSync, constants, readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';
import pngjs from 'pngjs';

function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the CMake test rules set it)`);
  return value;
}

export const pageDir = () => setting('INTRO_PAGE_DIR');
export const goldenDir = () => setting('INTRO_GOLDEN_DIR');

function onPath(program) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, program);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not in this folder
    }
  }
  throw new Error(`${program} is not on PATH; set CHROMIUM to the browser`);
}

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves the page's folder as a static web server set up as the README says
// would: each file's precompressed .br or .gz where the browser takes it,
// and the hashed names kept for a year. Resolves with the server, its
// address and the names asked for, in order.
export async function servePage() {
  const root = path.resolve(pageDir());
  const requested = [];
  const server = http.createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    const file = path.resolve(root, `.${name === '/' ? '/index.html' : name}`);
    requested.push(name);
    try {
      if (!file.startsWith(root + path.sep)) throw new Error('outside the page');
      const accepted = request.headers['accept-encoding'] || '';
      const headers = {
        'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': path.basename(file) === 'index.html' ? 'no-cache' : 'public, max-age=31536000, immutable',
        Vary: 'Accept-Encoding',
      };
      let body = null;
      for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
        if (body || !accepted.includes(encoding)) continue;
        body = await readFile(file + suffix).catch(() => null);
        if (body) headers['Content-Encoding'] = encoding;
      }
      body ??= await readFile(file);
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/`, requested };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || onPath('chromium'),
    headless: true,
    // The sandbox cannot start as root; for everyone else it stays on.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Opens the page (query: '' for the page's clock, '?clock=virtual' for the
// test hook's) and collects what reaches the console as errors.
export async function openPage(browser, url, query = '') {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 } });
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url + query);
  // The prompt is up once the program waits for the answer.
  await page.waitForFunction(() => window.introTest);
  await page.evaluate(() => introTest.running);
  await page.waitForFunction(() => atob(introTest.cells()).includes('>'));
  return { page, errors };
}

const run = promisify(execFile);

// The native program on its virtual clock, with these options after
// --headless.
export function runNative(options) {
  return run(setting('INTRO_NATIVE'), ['--headless', ...options], { maxBuffer: 1 << 24 });
}

export function readPngBytes(bytes) {
  return pngjs.PNG.sync.read(bytes);
}

export function readPng(file) {
  return readPngBytes(readFileSync(file));
}

// The sample data of a WAV file as the native program writes it.
export function wavSamples(file) {
  const bytes = readFileSync(file);
  const data = bytes.indexOf('data');
  return bytes.subarray(data + 8, data + 8 + bytes.readUInt32LE(data + 4));
}

// FNV-1a (32 bits) of bytes, as the page hashes the chip's samples.
export function fnv1a32(bytes) {
  let hash = 0x811c9dc5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193);
  return (hash >>> 0).toString(16).padStart(8, '0');
}

export function goldenLines(name) {
  return readFileSync(path.join(goldenDir(), name), 'utf8').trimEnd().split('\n');
}
