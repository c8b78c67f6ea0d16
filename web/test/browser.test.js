// The browser build in a real browser: Debian's Chromium, headless with
// software WebGL, driven by puppeteer-core in a phone's 390x844 touch
// viewport. Run by test.sh through web/test.sh (which builds the page and
// sets NODE_PATH); STILTS_WEB_SITE names the built site folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../serve.js');
const { decodePng } = require('./png.js');

const SITE = process.env.STILTS_WEB_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
const CHROMIUM = process.env.STILTS_CHROMIUM || '/usr/bin/chromium';
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
// The game's own screen, in its pixels (the canvas shows it letterboxed).
const GAME_W = 540, GAME_H = 960;
// Game time runs on the wall clock in the page; software WebGL draws few
// frames a second on a busy machine, so waits are generous.
const PLAY_MS = 180000;

let server, base, browser;

test.before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'stilts.wasm')), 'no built site in ' + SITE);
  server = await serve(SITE, 0);
  base = 'http://127.0.0.1:' + server.address().port + '/';
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--autoplay-policy=user-gesture-required'],
  });
});

test.after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// A page in a fresh profile (its own IndexedDB), with the console collected.
async function open(query, { lang } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(PHONE);
  if (lang) {
    await page.evaluateOnNewDocument((l) => {
      Object.defineProperty(navigator, 'language', { get: () => l });
      Object.defineProperty(navigator, 'languages', { get: () => [l] });
    }, lang);
  }
  const lines = [];
  const bytes = {};
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  page.on('response', async (r) => {
    try {
      bytes[new URL(r.url()).pathname] = (await r.buffer()).length;
    } catch (e) {
      // a response without a body (a redirect, a failure) carries nothing
    }
  });
  const session = { page, context, lines, bytes };
  await go(session, query);
  return session;
}

async function go(s, query) {
  s.lines.length = 0;
  await s.page.goto(base + query);
  await s.page.waitForFunction(() => window.Module && Module.stiltsFirstFrameAt, { timeout: 60000 });
}

function tail(lines) {
  return lines.slice(-25).join('\n');
}

// Waits for a console line matching re and returns it.
async function line(s, re, ms = PLAY_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const found = s.lines.find((l) => re.test(l));
    if (found) return found;
    if (Date.now() > end) assert.fail('no console line like ' + re + ' in ' + ms + ' ms; last lines:\n' + tail(s.lines));
    await new Promise((r) => setTimeout(r, 200));
  }
}

// Where the game's screen is on the page, in CSS pixels, and the canvas's own size.
async function screen(s) {
  return s.page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height, pixelsW: c.width, pixelsH: c.height,
      dpr: window.devicePixelRatio };
  });
}

// A point of the game's 540x960 screen as a page point.
function at(rect, gx, gy) {
  return { x: rect.x + (gx * rect.w) / GAME_W, y: rect.y + (gy * rect.h) / GAME_H };
}

// Touches through the DevTools protocol, so two fingers can be down at once.
async function touch(s, type, points) {
  if (!s.cdp) s.cdp = await s.page.createCDPSession();
  await s.cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

async function frames(s, n) {
  // n frames of the page's own animation loop (the game draws in them).
  await s.page.evaluate((k) => new Promise((done) => {
    const step = () => (--k <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

async function shot(s) {
  const rect = await screen(s);
  const png = await s.page.screenshot({ clip: { x: rect.x, y: rect.y, width: rect.w, height: rect.h } });
  return decodePng(Buffer.from(png));
}

function pixel(img, x, y) {
  const i = (Math.floor(y) * img.width + Math.floor(x)) * 4;
  return [img.data[i], img.data[i + 1], img.data[i + 2]];
}

// Share of the pixels of a region (fractions of the picture) that differ clearly.
function changed(a, b, region = { x0: 0, y0: 0, x1: 1, y1: 1 }) {
  let diff = 0, all = 0;
  for (let y = Math.floor(region.y0 * a.height); y < region.y1 * a.height; y += 2) {
    for (let x = Math.floor(region.x0 * a.width); x < region.x1 * a.width; x += 2) {
      const p = pixel(a, x, y), q = pixel(b, x, y);
      if (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) > 60) ++diff;
      ++all;
    }
  }
  return diff / all;
}

test('the page fits the phone: letterboxed 9:16, sharp, a real picture, small files', async () => {
  const s = await open('?lang=en');
  try {
    const firstFrame = await s.page.evaluate(() => Module.stiltsFirstFrameAt);
    const rect = await screen(s);
    assert.equal(rect.w, PHONE.width, 'as wide as the viewport');
    assert.ok(Math.abs(rect.h - (PHONE.width * 16) / 9) <= 1, 'portrait 9:16, got ' + rect.h);
    assert.ok(Math.abs(rect.y - (PHONE.height - rect.h) / 2) <= 1, 'centred between bars');
    assert.equal(rect.pixelsW, Math.round(rect.w * PHONE.deviceScaleFactor), 'drawn at the screen density');
    assert.equal(rect.pixelsH, Math.round(rect.h * PHONE.deviceScaleFactor));
    // The page must not scroll under a drag.
    const scroll = await s.page.evaluate(() => [document.documentElement.scrollHeight, window.innerHeight,
      getComputedStyle(document.body).touchAction]);
    assert.ok(scroll[0] <= scroll[1], 'nothing to scroll');
    assert.equal(scroll[2], 'none');

    await frames(s, 5);
    const img = await shot(s);
    assert.equal(img.width, rect.pixelsW);
    const colours = new Set();
    let sky = 0;
    for (let y = 0; y < img.height; y += 7) {
      for (let x = 0; x < img.width; x += 7) {
        const [r, g, b] = pixel(img, x, y);
        colours.add((r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3));
        if (y < img.height * 0.2 && b > r + 40) ++sky;
      }
    }
    assert.ok(colours.size > 150, 'a picture of many colours, got ' + colours.size);
    assert.ok(sky > 100, 'blue sky at the top');

    const total = ['/stilts.js', '/stilts.wasm', '/stilts.data', '/'].reduce((n, f) => n + (s.bytes[f] || 0), 0);
    assert.ok(s.bytes['/stilts.wasm'] > 0 && s.bytes['/stilts.data'] > 0, 'files loaded: ' + JSON.stringify(s.bytes));
    assert.ok(total <= 12 * 1024 * 1024, 'transferred ' + total + ' bytes');
    // Reported, not asserted: times depend on the machine.
    console.log('# first frame ' + Math.round(firstFrame) + ' ms after navigation; ' + total + ' bytes transferred');
    assert.ok(!s.lines.some((l) => /pageerror|font: no glyph/.test(l)), tail(s.lines));
  } finally {
    await s.context.close();
  }
});

test('the bot wins level 1, and after a reload the next level is offered', async () => {
  const s = await open('?autoplay&level=1');
  try {
    const won = await line(s, /^result: win level=1 /);
    assert.match(won, /steps=[1-9]/);
    // The win was stored; wait until the browser's storage has it.
    await s.page.waitForFunction(() => Module.stiltsStorageIdle, { timeout: 30000 });
    await go(s, '?frames=10');
    await line(s, /^result: none level=2 /, 60000);
  } finally {
    await s.context.close();
  }
});

test('a touch drag spreads the legs so the walls pass between them; a second finger changes nothing', async () => {
  // Level 2 has two walls in the middle lane: with the legs together the
  // second one ends the attempt, spread they pass between the columns.
  const control = await open('?level=2');
  try {
    const rect = await screen(control);
    const p = at(rect, 200, 760);
    await touch(control, 'touchStart', [{ ...p, id: 1 }]);
    await touch(control, 'touchEnd', []);
    await line(control, /GameOver|GamePass/);
    assert.ok(control.lines.some((l) => /GameOver/.test(l)), 'legs together: the wall ends the attempt');
  } finally {
    await control.context.close();
  }

  const s = await open('?level=2');
  try {
    const rect = await screen(s);
    const from = at(rect, 150, 760);
    await touch(s, 'touchStart', [{ ...from, id: 1 }]);
    await frames(s, 2);
    // Right, by more than a full spread (the weight stops at 1), over a few frames.
    for (let i = 1; i <= 10; ++i) {
      await touch(s, 'touchMove', [{ x: from.x + i * 22, y: from.y, id: 1 }]);
      await frames(s, 1);
    }
    const held = { x: from.x + 220, y: from.y, id: 1 };
    // A second finger lands and sweeps left: were it read, the legs would close.
    const other = at(rect, 450, 400);
    await touch(s, 'touchStart', [held, { ...other, id: 2 }]);
    for (let i = 1; i <= 8; ++i) {
      await touch(s, 'touchMove', [held, { x: other.x - i * 30, y: other.y, id: 2 }]);
      await frames(s, 1);
    }
    await touch(s, 'touchEnd', [held]);
    await line(s, /GameOver|GamePass/);
    assert.ok(s.lines.some((l) => /GamePass/.test(l)) && !s.lines.some((l) => /GameOver/.test(l)),
      'legs spread: both walls pass between them\n' + tail(s.lines));
    await touch(s, 'touchEnd', []);
  } finally {
    await s.context.close();
  }
});

test('a touch on the settings button opens the panel, and the mouse still plays', async () => {
  const s = await open('?lang=en');
  try {
    await frames(s, 10);
    const before = await shot(s);
    const rect = await screen(s);
    const gear = at(rect, 58, 58);
    await s.page.touchscreen.tap(gear.x, gear.y);
    await frames(s, 20);
    const after = await shot(s);
    const middle = { x0: 0.1, y0: 0.3, x1: 0.9, y1: 0.7 };
    assert.ok(changed(before, after, middle) > 0.3, 'the panel covers the middle of the screen, changed ' +
      changed(before, after, middle).toFixed(3));
    // On a control, the touch does not start the run.
    assert.ok(!s.lines.some((l) => /GameOver|GamePass/.test(l)));

    // A mouse click elsewhere on a fresh page starts the run as a finger does.
    await go(s, '?lang=en');
    await frames(s, 5);
    const start = await shot(s);
    const p = at(rect, 270, 760);
    await s.page.mouse.click(p.x, p.y);
    await frames(s, 60);
    const running = await shot(s);
    assert.ok(changed(start, running) > 0.1, 'the track moves after the click, changed ' +
      changed(start, running).toFixed(3));
  } finally {
    await s.context.close();
  }
});

test('in a Chinese browser the texts are Chinese and every glyph is in the packed font', async () => {
  const en = await open('', { lang: 'en-US' });
  const zh = await open('', { lang: 'zh-CN' });
  try {
    await frames(en, 10);
    await frames(zh, 10);
    const a = await shot(en), b = await shot(zh);
    if (process.env.STILTS_WEB_SHOTS) {
      fs.writeFileSync(path.join(process.env.STILTS_WEB_SHOTS, 'en.png'), await en.page.screenshot());
      fs.writeFileSync(path.join(process.env.STILTS_WEB_SHOTS, 'zh.png'), await zh.page.screenshot());
    }
    // The level label reads "第1关" in place of "Level 1"; the scene around it is alike
    // (but for the idle animation: the two pages are not at the same frame).
    const label = { x0: 0.36, y0: 0.03, x1: 0.64, y1: 0.09 };
    const track = { x0: 0.3, y0: 0.3, x1: 0.7, y1: 0.5 };
    assert.ok(changed(a, b, label) > 0.02, 'level label differs, changed ' + changed(a, b, label).toFixed(3));
    assert.ok(changed(a, b, track) < 0.15, 'the same scene, changed ' + changed(a, b, track).toFixed(3));
    assert.ok(!zh.lines.some((l) => /font: no glyph/.test(l)), tail(zh.lines));
  } finally {
    await en.context.close();
    await zh.context.close();
  }
});
