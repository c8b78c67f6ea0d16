// The browser build in a real browser: Debian's Chromium, headless with
// software WebGL, driven by puppeteer-core in a phone's 390x844 touch
// viewport. Run by test.sh through web/test.sh (which builds the page and
// sets NODE_PATH); STILTS_WEB_SITE names the built site folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const os = require('os');
const puppeteer = require('puppeteer-core');
const { serve } = require('../serve.js');
const { decodePng } = require('../png.js');
const { publish } = require('../publish.js');

const SITE = process.env.STILTS_WEB_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
const CHROMIUM = process.env.STILTS_CHROMIUM || '/usr/bin/chromium';
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
// The game's own screen, in its pixels (the canvas shows it letterboxed).
const GAME_W = 540, GAME_H = 960;
// Game time runs on the wall clock in the page; software WebGL draws few
// frames a second on a busy machine, so waits are generous.
const PLAY_MS = 180000;

let server, base, browser, root;

// The site is served from a copy, so a test can put a new build in its place.
function copySite(from, to) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.cpSync(from, to, { recursive: true });
}

test.before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')) && fs.existsSync(path.join(SITE, 'sw.js')),
    'no built site in ' + SITE);
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'stilts-site-'));
  copySite(SITE, root);
  server = await serve(root, 0);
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
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

// The page's own names of its files (content-hashed), from its page.
function siteFiles(dir = root) {
  const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
  return JSON.parse(/var FILES = (\{.*?\});/.exec(html)[1]);
}

// A page in a fresh profile (its own IndexedDB and caches), with the console
// collected and the bytes each response moved over the network counted.
async function open(query, { lang, viewport = PHONE, before, wait = true, context } = {}) {
  context = context || await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  if (lang) {
    await page.evaluateOnNewDocument((l) => {
      Object.defineProperty(navigator, 'language', { get: () => l });
      Object.defineProperty(navigator, 'languages', { get: () => [l] });
    }, lang);
  }
  if (before) await before(page);
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const moved = { bytes: 0, urls: [] };
  cdp.on('Network.responseReceived', (e) => moved.urls.push(new URL(e.response.url).pathname));
  cdp.on('Network.loadingFinished', (e) => { moved.bytes += e.encodedDataLength; });
  // The service worker fetches on its own (its install, the page it passes
  // on): its network counts too.
  const watched = new Set();
  const watch = async (t) => {
    if (t.type() !== 'service_worker' || watched.has(t)) return;
    watched.add(t);
    const w = await t.createCDPSession();
    w.on('Network.responseReceived', (e) => moved.urls.push('sw:' + new URL(e.response.url).pathname));
    w.on('Network.loadingFinished', (e) => { moved.bytes += e.encodedDataLength; });
    await w.send('Network.enable');
  };
  context.on('targetcreated', (t) => watch(t).catch(() => {}));
  const session = { page, context, lines, cdp, moved };
  if (wait) await go(session, query);
  else await page.goto(base + query);
  return session;
}

async function go(s, query) {
  s.lines.length = 0;
  s.moved.bytes = 0;
  s.moved.urls.length = 0;
  await s.page.goto(base + query);
  await s.page.waitForFunction(() => (window.Module && Module.stiltsFirstFrameAt) || window.stiltsFailure,
    { timeout: 90000 });
  const failed = await s.page.evaluate(() => window.stiltsFailure);
  assert.ok(!failed, 'the page failed (' + failed + '):\n' + tail(s.lines));
}

// What the page shows over the game: the failure, loading, pause and turn covers.
async function covers(s) {
  return s.page.evaluate(() => {
    const out = {};
    for (const id of ['loading', 'failed', 'elsewhere', 'paused', 'turn']) {
      const e = document.getElementById(id);
      out[id] = getComputedStyle(e).display !== 'none' ? e.innerText.trim() : null;
    }
    return out;
  });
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
  await s.cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 4, radiusY: 4, force: 1 })),
  });
}

// Waits n frames of the page's own animation loop (the game draws in them);
// returns the game's frame count after them.
async function frames(s, n) {
  return s.page.evaluate((k) => new Promise((done) => {
    const step = () => (--k <= 0 ? done(Module.stiltsFrame) : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), n);
}

// A touch moving along a path of n steps, one step a game frame: place(k)
// gives the touch points of step k. The steps follow the game's frame count,
// not the test's pace: on a busy machine one round trip to the page can take
// frames, and the path skips ahead instead of lasting longer in the game.
async function along(s, n, place) {
  const f0 = await s.page.evaluate(() => Module.stiltsFrame);
  for (let k = 0; k < n;) {
    k = Math.min(n, Math.max(k + 1, (await frames(s, 1)) - f0));
    await touch(s, 'touchMove', place(k));
  }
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

    // What the visit moved over the network, compressed: the whole first
    // visit, then a reload answered from the service worker's cache.
    await s.page.evaluate(() => navigator.serviceWorker.ready);
    const first = s.moved.bytes;
    const files = siteFiles();
    for (const f of ['stilts.js', 'stilts.wasm', 'stilts.data'])
      assert.ok(s.moved.urls.includes('/' + files.names[f]), f + ' loaded: ' + s.moved.urls.join(' '));
    const loaded = await s.page.evaluate(() => window.stiltsLoaded);
    assert.equal(loaded, files.sizes['stilts.js'] + files.sizes['stilts.wasm'] + files.sizes['stilts.data'],
      'the progress bar counted every byte of the three files');
    assert.ok(first <= 1.0e6, 'a first visit moves at most 1.0 MB, moved ' + first);
    await go(s, '?lang=en');
    const repeat = s.moved.bytes;
    assert.ok(repeat <= 50 * 1024, 'a repeat visit moves at most 50 KB, moved ' + repeat + ': ' + s.moved.urls.join(' '));
    // Reported, not asserted: times depend on the machine.
    console.log('# first frame ' + Math.round(firstFrame) + ' ms after navigation; first visit ' + first +
      ' bytes, repeat visit ' + repeat + ' bytes');
    assert.ok(!s.lines.some((l) => /pageerror|font: no glyph/.test(l)), tail(s.lines));
  } finally {
    await s.context.close();
  }
});

test('any address starts the game; a level in it plays without being stored; a win is stored', async () => {
  const s = await open('?LEVEL=2&lang=fr&level=3&utm_source=mail&headless&frames=5&data-dir=/x&level=abc&seed=-1');
  try {
    await frames(s, 10);
    assert.equal(await s.page.evaluate(() => Module.stiltsLevel), 3, 'the good level=3 plays');
    const notes = s.lines.filter((l) => /stilts: address parameter/.test(l));
    assert.equal(notes.length, 8, 'one line for each left-out parameter:\n' + notes.join('\n'));
    for (const name of ['LEVEL=2', 'lang=fr', 'utm_source=mail', 'headless', 'frames=5', 'data-dir=/x', 'level=abc', 'seed=-1'])
      assert.ok(notes.some((l) => l.includes(name)), name + ' noted');
    assert.ok(await s.page.evaluate(() => Module.stiltsFrame) > 5, 'frames=5 did not stop the page');
    // The address alone stored nothing: the next visit plays the stored level.
    await go(s, '');
    await frames(s, 5);
    assert.equal(await s.page.evaluate(() => Module.stiltsLevel), 1);

    await go(s, '?autoplay&level=1');
    const won = await line(s, /^result: win level=1 /);
    assert.match(won, /steps=[1-9]/);
    // The win was stored; wait until the browser's storage has it.
    await s.page.waitForFunction(() => Module.stiltsStorageIdle, { timeout: 30000 });
    await go(s, '');
    await s.page.waitForFunction(() => Module.stiltsLevel === 2, { timeout: 30000 });
  } finally {
    await s.context.close();
  }
});

// A drag right of `by` CSS pixels (and `up`) over ten game frames, then held:
// over on any machine long before the first wall.
async function dragRight(s, by, up = 0) {
  const rect = await screen(s);
  const from = at(rect, 150, 760);
  await touch(s, 'touchStart', [{ ...from, id: 1 }]);
  await frames(s, 2);
  await along(s, 10, (k) => [{ x: from.x + (k * by) / 10, y: from.y - (k * up) / 10, id: 1 }]);
  await frames(s, 1);
  return { x: from.x + by, y: from.y - up, id: 1 };
}

test('a sideways drag spreads the legs as far on every density; upward travel and a second finger do not count', async () => {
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

  // A full spread is 250 of the game's 540-wide pixels: 180 CSS pixels of a
  // 390 wide phone, whatever its density. 220 is more than enough.
  for (const dpr of [1, 3]) {
    const s = await open('?level=2', { viewport: { ...PHONE, deviceScaleFactor: dpr } });
    try {
      const held = await dragRight(s, 220);
      if (dpr === 3) {
        // A second finger lands and sweeps left: were it read, the legs would close.
        const rect = await screen(s);
        const other = at(rect, 450, 400);
        await touch(s, 'touchStart', [held, { ...other, id: 2 }]);
        await along(s, 8, (k) => [held, { x: other.x - k * 30, y: other.y, id: 2 }]);
        await frames(s, 1);
        await touch(s, 'touchEnd', [held]);
      }
      await line(s, /GameOver|GamePass/);
      assert.ok(s.lines.some((l) => /GamePass/.test(l)) && !s.lines.some((l) => /GameOver/.test(l)),
        'density ' + dpr + ': legs spread, both walls pass between them\n' + tail(s.lines));
      await touch(s, 'touchEnd', []);
    } finally {
      await s.context.close();
    }
  }

  // 4 pixels right and 200 up: the old measure (the whole distance) spread
  // the legs fully; sideways only, they stay together.
  const up = await open('?level=2', { viewport: { ...PHONE, deviceScaleFactor: 3 } });
  try {
    await dragRight(up, 4, 200);
    await line(up, /GameOver|GamePass/);
    assert.ok(up.lines.some((l) => /GameOver/.test(l)), 'an upward drag leaves the legs together\n' + tail(up.lines));
    await touch(up, 'touchEnd', []);
  } finally {
    await up.context.close();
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

test('every failure to start is said on the page, in the player\'s language', async () => {
  const files = siteFiles();
  // How each failure is brought about, and a word of what the page must say.
  const cases = [
    { kind: 'nowebgl', lang: 'en-US', says: /WebGL 2/, before: (page) => page.evaluateOnNewDocument(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return /webgl/.test(type) ? null : get.call(this, type, ...rest);
      };
    }) },
    { kind: 'nowebgl', lang: 'zh-CN', says: /WebGL 2.*浏览器|浏览器.*WebGL 2/, before: (page) => page.evaluateOnNewDocument(() => {
      HTMLCanvasElement.prototype.getContext = () => null;
    }) },
    { kind: 'download', lang: 'en-US', says: /could not be downloaded/, block: files.names['stilts.wasm'], respond: null },
    { kind: 'compile', lang: 'zh-CN', says: /无法运行游戏的代码/, block: files.names['stilts.wasm'],
      respond: { status: 200, contentType: 'application/wasm', body: Buffer.from('not a wasm module') } },
    // A scene the program cannot read stops it at start; a package that is
    // all damage stops it before (the font is unreadable too).
    { kind: 'content', lang: 'en-US', says: /files are damaged/, block: files.names['stilts.data'],
      damage: path.join(__dirname, '..', '..', 'content', 'scenes', 'Game.json') },
    { kind: 'stopped', lang: 'en-US', says: /game stopped/, block: files.names['stilts.data'], damage: 'all' },
  ];
  for (const c of cases) {
    const s = await open('', {
      lang: c.lang, wait: false,
      before: async (page) => {
        if (c.before) await c.before(page);
        if (!c.block) return;
        await page.setRequestInterception(true);
        page.on('request', (r) => {
          if (!r.url().endsWith(c.block)) return r.continue();
          if (c.damage) {
            // The bytes of one packed file (or all of them) turned to '{'.
            const data = Buffer.from(fs.readFileSync(path.join(root, c.block)));
            if (c.damage === 'all') {
              data.fill(0x7b);
            } else {
              const file = fs.readFileSync(c.damage);
              const at = data.indexOf(file);
              assert.ok(at >= 0, c.damage + ' is in the package');
              data.fill(0x7b, at, at + file.length);
            }
            return r.respond({ status: 200, contentType: 'application/octet-stream', body: data });
          }
          return c.respond ? r.respond(c.respond) : r.abort('failed');
        });
      },
    });
    try {
      await s.page.waitForFunction(() => window.stiltsFailure, { timeout: 60000 });
      assert.equal(await s.page.evaluate(() => window.stiltsFailure), c.kind, tail(s.lines));
      const shown = await covers(s);
      assert.match(shown.failed || '', c.says, c.kind + ' in ' + c.lang + ': ' + JSON.stringify(shown));
      assert.equal(shown.loading, null, 'the loading screen has gone');
    } finally {
      await s.context.close();
    }
  }

  // The graphics lost after the start: said too.
  const lost = await open('?lang=en');
  try {
    await lost.page.evaluate(() => document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext());
    await lost.page.waitForFunction(() => window.stiltsFailure === 'lost', { timeout: 30000 });
    assert.match((await covers(lost)).failed, /graphics stopped/);
  } finally {
    await lost.context.close();
  }

  // Scripts off: the page says what it needs.
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(base);
    const text = await page.evaluate(() => document.body.innerText);
    assert.match(text, /needs JavaScript/);
    assert.match(text, /需要 JavaScript/);
  } finally {
    await context.close();
  }
});

test('Escape on the game screen closes the panel, otherwise does nothing: the game plays on', async () => {
  const s = await open('?lang=en');
  try {
    await frames(s, 10);
    const before = await shot(s);
    const rect = await screen(s);
    const gear = at(rect, 58, 58);
    await s.page.touchscreen.tap(gear.x, gear.y);
    await frames(s, 20);
    const middle = { x0: 0.1, y0: 0.3, x1: 0.9, y1: 0.7 };
    assert.ok(changed(before, await shot(s), middle) > 0.3, 'the settings panel is open');
    await s.page.keyboard.press('Escape');
    await frames(s, 20);
    assert.ok(changed(before, await shot(s), middle) < 0.1, 'Escape closed the panel');
    // On the bare game screen: nothing ends, the run still starts with a tap.
    await s.page.keyboard.press('Escape');
    await s.page.keyboard.press('Escape');
    const at0 = await s.page.evaluate(() => Module.stiltsFrame);
    await frames(s, 20);
    assert.ok(await s.page.evaluate(() => Module.stiltsFrame) > at0 + 10, 'frames go on');
    assert.ok(!s.lines.some((l) => /^result:/.test(l)), 'no result line: the program did not end\n' + tail(s.lines));
    const start = await shot(s);
    const p = at(rect, 270, 760);
    await s.page.touchscreen.tap(p.x, p.y);
    await frames(s, 60);
    assert.ok(changed(start, await shot(s)) > 0.1, 'the run starts after Escape');
    assert.equal(await s.page.evaluate(() => window.stiltsFailure), undefined);
  } finally {
    await s.context.close();
  }
});

// The site through a slow link: every response trickles at rate bytes a second.
function slowLink(rate) {
  const http = require('http');
  const target = new URL(base);
  const proxy = http.createServer((req, res) => {
    const up = http.get({ host: target.hostname, port: target.port, path: req.url, headers: req.headers }, (r) => {
      res.writeHead(r.statusCode, r.headers);
      const chunk = 8192;
      let queue = Buffer.alloc(0), ended = false, timer = null;
      const drip = () => {
        timer = null;
        if (queue.length) {
          res.write(queue.subarray(0, chunk));
          queue = queue.subarray(chunk);
        }
        if (queue.length) timer = setTimeout(drip, (chunk * 1000) / rate);
        else if (ended) res.end();
      };
      r.on('data', (d) => {
        queue = Buffer.concat([queue, d]);
        if (!timer) timer = setTimeout(drip, (chunk * 1000) / rate);
      });
      r.on('end', () => {
        ended = true;
        if (!timer) drip();
      });
    });
    up.on('error', () => res.destroy());
  });
  return new Promise((done) => proxy.listen(0, '127.0.0.1', () => done(proxy)));
}

test('the loading screen counts every byte; under a slow network and a 4x slower CPU the game still starts', async () => {
  // About 1.6 Mbit/s: a slow phone link.
  const link = await slowLink(200 * 1024);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(PHONE);
  await page.emulateCPUThrottling(4);
  await page.evaluateOnNewDocument(() => {
    window.stiltsSeen = [];
    const look = () => {
      const bar = document.getElementById('bar');
      const text = document.getElementById('loading-text');
      if (bar) window.stiltsSeen.push([Number(bar.getAttribute('aria-valuenow')), text.textContent,
        getComputedStyle(document.getElementById('loading')).display]);
      if (!(window.Module && Module.stiltsFirstFrameAt)) setTimeout(look, 100);
    };
    document.addEventListener('DOMContentLoaded', look);
  });
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  await page.goto('http://127.0.0.1:' + link.address().port + '/?lang=zh');
  const s = { page, context, lines };
  try {
    await s.page.waitForFunction(() => (window.Module && Module.stiltsFirstFrameAt) || window.stiltsFailure,
      { timeout: 180000 });
    const seen = await s.page.evaluate(() => window.stiltsSeen);
    const first = await s.page.evaluate(() => Module.stiltsFirstFrameAt);
    const values = seen.map((v) => v[0]);
    assert.ok(values.some((v) => v > 5 && v < 95), 'the bar moved through the load: ' + values.join(','));
    for (let i = 1; i < values.length; ++i) assert.ok(values[i] >= values[i - 1], 'never backwards');
    assert.equal(Math.max(...values), 100);
    assert.ok(seen.some((v) => v[1] === '正在加载…' && v[2] === 'flex'), 'in Chinese, on screen');
    assert.equal((await covers(s)).loading, null, 'gone once the game runs');
    console.log('# first frame on a slow link with a 4x slower CPU: ' + Math.round(first) + ' ms after navigation');
  } finally {
    await s.context.close();
    link.close();
  }
  // The CPU alone 4x slower (a low-end phone), files from the local server.
  for (const rate of [1, 4]) {
    const c = await open('?lang=en', { before: (page) => page.emulateCPUThrottling(rate) });
    try {
      const first = await c.page.evaluate(() => Module.stiltsFirstFrameAt);
      console.log('# first frame with the CPU ' + rate + 'x slower: ' + Math.round(first) + ' ms after navigation');
    } finally {
      await c.context.close();
    }
  }
});

test('after one visit the game starts and plays offline; a new build replaces the cached one whole', async () => {
  const old = siteFiles();
  const s = await open('?lang=en');
  const fresh = fs.mkdtempSync(path.join(os.tmpdir(), 'stilts-next-'));
  try {
    await s.page.evaluate(() => navigator.serviceWorker.ready);
    await s.page.setOfflineMode(true);
    await go(s, '?lang=en');
    const rect = await screen(s);
    const start = await shot(s);
    const p = at(rect, 270, 760);
    await s.page.touchscreen.tap(p.x, p.y);
    await frames(s, 60);
    assert.ok(changed(start, await shot(s)) > 0.1, 'offline, the run starts and the track moves');
    await s.page.setOfflineMode(false);

    // The next build: every file renamed, as a change of the program would.
    publish(path.join(SITE, '..', 'program'), fresh, path.join(SITE, '..', 'icon-frame.png'), 'next');
    copySite(fresh, root);
    const next = siteFiles();
    assert.notEqual(next.build, old.build);
    await go(s, '?lang=en');
    // The new worker fills its cache, takes over and drops the old cache.
    await s.page.waitForFunction(async (build) => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] === 'stilts-' + build;
    }, { timeout: 60000, polling: 200 }, next.build);
    const cached = await s.page.evaluate(async (build) => {
      const c = await caches.open('stilts-' + build);
      return (await c.keys()).map((r) => new URL(r.url).pathname);
    }, next.build);
    const want = ['/', ...Object.values(next.names).map((n) => '/' + n)].sort();
    assert.deepEqual(cached.sort(), want, 'the new cache holds the new build, whole');
    await s.page.setOfflineMode(true);
    await go(s, '?lang=en');
    const used = s.moved.urls.filter((u) => /stilts(-simd)?\.[0-9a-f]{12}\./.test(u)).map((u) => u.replace(/^sw:/, '').slice(1));
    for (const name of Object.values(old.names))
      assert.ok(!used.includes(name) || Object.values(next.names).includes(name), 'an old file was used: ' + name);
    await s.page.setOfflineMode(false);
  } finally {
    copySite(SITE, root);
    fs.rmSync(fresh, { recursive: true, force: true });
    await s.context.close();
  }
});

test('a browser without WebAssembly SIMD loads the plain build, wins a level with it and keeps only it offline', async () => {
  const files = siteFiles();
  assert.ok(files.plain.names['stilts.wasm'] && files.plain.names['stilts.wasm'] !== files.names['stilts.wasm'],
    'the site has both builds');
  // Chromium has SIMD: the build for it is what the other tests run.
  const simd = await open('?lang=en');
  try {
    assert.equal(await simd.page.evaluate(() => window.stiltsSimd), true);
    assert.ok(simd.moved.urls.includes('/' + files.names['stilts.wasm']));
    assert.ok(!simd.moved.urls.includes('/' + files.plain.names['stilts.wasm']), 'one build downloaded');
  } finally {
    await simd.context.close();
  }
  // A browser of before SIMD: no module with SIMD code validates.
  const s = await open('?autoplay&level=1', {
    before: (page) => page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; }),
  });
  try {
    assert.equal(await s.page.evaluate(() => window.stiltsSimd), false);
    for (const f of ['stilts.js', 'stilts.wasm'])
      assert.ok(s.moved.urls.includes('/' + files.plain.names[f]), f + ' of the plain build: ' + s.moved.urls.join(' '));
    assert.ok(!s.moved.urls.some((u) => u.includes('stilts-simd.')), 'nothing of the SIMD build: ' + s.moved.urls.join(' '));
    const loaded = await s.page.evaluate(() => window.stiltsLoaded);
    assert.equal(loaded, files.plain.sizes['stilts.js'] + files.plain.sizes['stilts.wasm'] + files.sizes['stilts.data'],
      'the progress bar counted the plain build\'s bytes');
    const won = await line(s, /^result: win level=1 /);
    assert.match(won, /steps=[1-9]/);
    await s.page.evaluate(() => navigator.serviceWorker.ready);
    const { keys, cached } = await s.page.evaluate(async () => {
      const all = await caches.keys();
      const c = all.length ? await caches.open(all[0]) : null;
      return { keys: all, cached: c ? (await c.keys()).map((r) => new URL(r.url).pathname.slice(1)) : [] };
    });
    assert.deepEqual(keys, ['stilts-' + files.build + '-plain'], 'one cache, of the plain build');
    for (const f of ['stilts.js', 'stilts.wasm']) {
      assert.ok(cached.includes(files.plain.names[f]), 'the worker keeps the plain ' + f);
      assert.ok(!cached.includes(files.names[f]), 'the worker does not keep the SIMD ' + f);
    }
    assert.ok(cached.includes(files.names['stilts.data']));
  } finally {
    await s.context.close();
  }
});

// Frames the game ran between two reads, over ms of wall time.
async function rate(s, ms) {
  const a = await s.page.evaluate(() => [Module.stiltsFrame, performance.now()]);
  await new Promise((r) => setTimeout(r, ms));
  const b = await s.page.evaluate(() => [Module.stiltsFrame, performance.now()]);
  return ((b[0] - a[0]) * 1000) / (b[1] - a[1]);
}

test('a hidden page stops the game and its sound; back, it waits for a tap', async () => {
  const s = await open('?lang=en&level=2');
  try {
    const rect = await screen(s);
    const p = at(rect, 270, 760);
    await s.page.touchscreen.tap(p.x, p.y);  // starts the run and allows sound
    await frames(s, 30);
    const running = await shot(s);
    const audio = () => s.page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
    const hidden = (on) => s.page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, on);
    // The context stops and starts on its own time: waited for, not assumed done in a few frames.
    // (A wait that runs out is told by the assertion after it.)
    const sound = (running) => s.page.waitForFunction((on) => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      return (ctx ? ctx.state : 'none') === 'running' ? on : !on;
    }, { timeout: 30000 }, running).catch(() => {});
    await hidden(true);
    await frames(s, 5);
    const f0 = await s.page.evaluate(() => Module.stiltsFrame);
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await s.page.evaluate(() => Module.stiltsFrame), f0, 'no game frame while hidden');
    await sound(false);
    assert.notEqual(await audio(), 'running', 'the sound is stopped');
    await hidden(false);
    await frames(s, 30);
    assert.equal(await s.page.evaluate(() => Module.stiltsFrame), f0, 'back, the run waits');
    assert.match((await covers(s)).paused || '', /Tap to continue/);
    assert.ok(changed(running, await shot(s), { x0: 0.1, y0: 0.3, x1: 0.9, y1: 0.5 }) > 0.5, 'the overlay covers the game');
    assert.ok(!s.lines.some((l) => /GameOver/.test(l)), 'the wall did not end the run while away');
    await s.page.touchscreen.tap(p.x, p.y);
    await frames(s, 30);
    assert.ok(await s.page.evaluate(() => Module.stiltsFrame) > f0 + 10, 'the tap resumes it');
    assert.equal((await covers(s)).paused, null);
    await sound(true);
    assert.equal(await audio(), 'running', 'and the sound');
    // The host's hook for whatever else makes sound.
    const told = await s.page.evaluate(() => {
      const got = [];
      window.stiltsHost.onSound((on) => got.push(on));
      window.stiltsHost.pause('test');
      window.stiltsHost.resume('test');
      return got;
    });
    assert.deepEqual(told, [false, true]);
  } finally {
    await s.context.close();
  }
});

test('the page plays the music and the effects through the one mixer', async () => {
  const s = await open('?lang=en&level=2');
  try {
    // What the page sends to its speakers, and what the game's mixer plays.
    const listen = () => s.page.evaluate(async () => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      const node = Module.SDL2 && Module.SDL2.audio && Module.SDL2.audio.scriptProcessorNode;
      if (!ctx || !node) return { state: ctx ? ctx.state : 'none', peak: 0, voices: Module._stilts_audio_voices() };
      if (!window.stiltsEar) {
        window.stiltsEar = ctx.createAnalyser();
        window.stiltsEar.fftSize = 4096;
        node.connect(window.stiltsEar);
        window.stiltsEar.connect(ctx.destination);
      }
      await new Promise((r) => setTimeout(r, 400));
      const buf = new Float32Array(window.stiltsEar.fftSize);
      window.stiltsEar.getFloatTimeDomainData(buf);
      let peak = 0;
      for (const v of buf) peak = Math.max(peak, Math.abs(v));
      return { state: ctx.state, peak, voices: Module._stilts_audio_voices() };
    });
    await frames(s, 10);
    const rect = await screen(s);
    const p = at(rect, 270, 760);
    const tapped = await s.page.evaluate(() => Module.stiltsFrame);
    await s.page.touchscreen.tap(p.x, p.y);
    await frames(s, 30);
    // The page has no threads: the scores are made a few milliseconds a
    // frame, and the music starts once its piece is made: on a busy machine
    // that is many frames, so the wait is for the mixer itself.
    const playing = await s.page.waitForFunction(() => Module._stilts_audio_voices() >= 1 && Module.stiltsFrame,
      { timeout: 120000, polling: 200 }).then((h) => h.jsonValue(), () => null);
    // The page's mixer runs in the page's own thread: a busy machine may leave
    // a listen's window silent, so a few listens; none may pass the ceiling.
    const heard = [];
    do {
      heard.push(await listen());
    } while (heard.length < 20 && heard[heard.length - 1].peak <= 0.02);
    const last = heard[heard.length - 1];
    const peaks = heard.map((h) => h.peak.toFixed(3)).join(' ');
    console.log('# the page\'s sound: music ' + (playing ? 'after ' + (playing - tapped) + ' frames' : 'not heard') +
      ', peaks ' + peaks + ': ' + JSON.stringify(last));
    assert.equal(last.state, 'running');
    assert.ok(playing, 'the music plays in the mixer: ' + JSON.stringify(last));
    assert.ok(last.peak > 0.02, 'and reaches the speakers: ' + peaks);
    assert.ok(heard.every((h) => h.peak <= 0.8), 'under the limiter\'s ceiling: ' + peaks);
  } finally {
    await s.context.close();
  }
});

test('frame rate at densities 1, 2 and 3 (printed): the drawing buffer stops at density 2', async () => {
  for (const dpr of [1, 2, 3]) {
    const s = await open('?lang=en&level=1', { viewport: { ...PHONE, deviceScaleFactor: dpr } });
    try {
      const rect = await screen(s);
      assert.equal(rect.pixelsW, Math.round(rect.w * Math.min(dpr, 2)), 'density ' + dpr);
      const p = at(rect, 270, 760);
      await s.page.touchscreen.tap(p.x, p.y);
      await frames(s, 10);
      const fps = await rate(s, 3000);
      assert.ok(fps > 0, 'frames run');
      console.log('# density ' + dpr + ': ' + rect.pixelsW + 'x' + rect.pixelsH + ' buffer, ' + fps.toFixed(1) + ' frames a second');
    } finally {
      await s.context.close();
    }
  }
});

test('a phone held sideways is asked to turn; upright, the targets are at least 44 CSS pixels', async () => {
  const s = await open('?lang=en', { wait: false,
    viewport: { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2, isLandscape: true } });
  try {
    await s.page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 90000 });
    assert.match((await covers(s)).turn || '', /Turn your phone upright/);
    await frames(s, 20);
    const f0 = await s.page.evaluate(() => Module.stiltsFrame || 0);
    assert.equal(f0, 0, 'the game waits sideways');
    const upright = { width: 360, height: 740, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
    const sideways = { width: 740, height: 360, isMobile: true, hasTouch: true, deviceScaleFactor: 2, isLandscape: true };
    await s.page.setViewport(upright);
    // The first frames build the level: as long as a first visit's start.
    await s.page.waitForFunction(() => Module.stiltsFrame > 5, { timeout: 90000 });
    assert.deepEqual(await covers(s), { loading: null, failed: null, elsewhere: null, paused: null, turn: null },
      'upright, the game starts: nothing over it');
    // Every button of the start screen and of the settings panel, on a 360 wide phone.
    const measure = async (where) => {
      const rect = await screen(s);
      const targets = await s.page.evaluate(() => { Module._stilts_touch_targets(); return Module.stiltsTargets; });
      const scale = rect.w / rect.pixelsW;
      for (const t of targets) {
        const w = t.w * scale, h = t.h * scale;
        assert.ok(w >= 44 && h >= 44, where + ': ' + t.name + ' is ' + w.toFixed(1) + 'x' + h.toFixed(1) + ' CSS pixels');
      }
      return targets;
    };
    assert.ok((await measure('start screen')).length >= 3, 'the start screen has its buttons');
    const rect0 = await screen(s);
    const gear = at(rect0, 58, 58);
    await s.page.touchscreen.tap(gear.x, gear.y);
    await frames(s, 20);
    assert.ok((await measure('settings')).length >= 4, 'the settings panel has its buttons');
    await s.page.keyboard.press('Escape');
    await frames(s, 10);
    // Turned while playing: the game waits, and upright again it waits for a tap.
    await s.page.setViewport(sideways);
    await frames(s, 5);
    assert.match((await covers(s)).turn || '', /Turn your phone upright/);
    const f1 = await s.page.evaluate(() => Module.stiltsFrame);
    await frames(s, 20);
    assert.equal(await s.page.evaluate(() => Module.stiltsFrame), f1, 'no game frame sideways');
    await s.page.setViewport(upright);
    await frames(s, 10);
    assert.equal((await covers(s)).turn, null);
    assert.match((await covers(s)).paused || '', /Tap to continue/, 'upright, a tap goes on');
    const rect = await screen(s);
    await s.page.touchscreen.tap(rect.x + rect.w / 2, rect.y + rect.h / 2);
    await frames(s, 10);
    assert.ok(await s.page.evaluate(() => Module.stiltsFrame) > f1);
  } finally {
    await s.context.close();
  }
});

test('the store asks to be kept, keeps three damaged copies, repairs a broken database, and one tab plays', async () => {
  const context = await browser.createBrowserContext();
  try {
    // A database of the store's name with no table in it (an old or broken copy).
    const prep = await context.newPage();
    await prep.goto(base + 'nothing-here');
    await prep.evaluate(() => new Promise((done, fail) => {
      const r = indexedDB.open('/stilts-data', 21);
      r.onupgradeneeded = () => {};
      r.onsuccess = () => { r.result.close(); done(); };
      r.onerror = () => fail(r.error);
    }));
    await prep.close();
    const s = await open('?lang=en', { context });
    assert.ok(s.lines.some((l) => /lost its progress table; made it again/.test(l)), tail(s.lines));
    assert.equal(typeof await s.page.evaluate(() => window.stiltsPersisted), 'boolean', 'persist() was asked');
    // Progress is saved again: a changed store file survives a reload.
    const saved = async (page) => page.waitForFunction(() => Module.stiltsStorageIdle, { timeout: 30000 });
    await s.page.evaluate(() => {
      Module.FS.writeFile('/stilts-data/progress.json', '{"Level": 3, "0Coin": 40}');
      Module.stiltsPersist();
    });
    await saved(s.page);
    await go(s, '?lang=en');
    await frames(s, 5);
    assert.equal(await s.page.evaluate(() => Module.stiltsLevel), 3, 'saved in the repaired database');
    assert.ok(!s.lines.some((l) => /cannot (save|read)/.test(l)), tail(s.lines));

    // Five old damaged copies and a damaged file now: three copies stay, the newest.
    await s.page.evaluate(() => {
      for (let i = 1; i <= 5; ++i) Module.FS.writeFile('/stilts-data/progress.json.damaged-100' + i, 'x' + i);
      Module.FS.writeFile('/stilts-data/progress.json', '{"Level": ');
      Module.stiltsPersist();
    });
    await saved(s.page);
    await go(s, '?lang=en');
    await saved(s.page);
    await frames(s, 5);
    const aside = await s.page.evaluate(() => Module.FS.readdir('/stilts-data').filter((n) => n.includes('.damaged-')).sort());
    assert.equal(aside.length, 3, aside.join(' '));
    assert.ok(!aside.includes('progress.json.damaged-1001') && !aside.includes('progress.json.damaged-1003'), aside.join(' '));
    assert.ok(aside.some((n) => !/damaged-100\d$/.test(n)), 'the file damaged now is one of them: ' + aside.join(' '));

    // A second tab of the game waits and says why; it starts once the first
    // closes, with what the first one stored.
    await s.page.evaluate(() => {
      Module.FS.writeFile('/stilts-data/progress.json', '{"Level": 4, "0Coin": 40}');
      Module.stiltsPersist();
    });
    await saved(s.page);
    const second = await open('?lang=en', { context, wait: false });
    await second.page.waitForFunction(() => {
      const e = document.getElementById('elsewhere');
      return e && getComputedStyle(e).display !== 'none';
    }, { timeout: 30000 });
    assert.match((await covers(second)).elsewhere, /open in another tab/);
    await new Promise((r) => setTimeout(r, 1500));
    assert.ok(!(await second.page.evaluate(() => window.Module && Module.stiltsFirstFrameAt)), 'the second tab does not play');
    await s.page.close();
    await second.page.waitForFunction(() => window.Module && Module.stiltsFirstFrameAt, { timeout: 60000 });
    await frames(second, 5);
    assert.equal(await second.page.evaluate(() => Module.stiltsLevel), 4, 'with the first tab\'s progress');
  } finally {
    await context.close();
  }
});

test('an ad adapter of the embedding page shows the ads; the game is paused and silent meanwhile', async () => {
  const s = await open('?autoplay&level=1', {
    before: (page) => page.evaluateOnNewDocument(() => {
      window.adLog = [];
      // A fake adapter: each ad stays up a while, then goes.
      window.stiltsAdAdapter = {
        showInterstitial() {
          window.adLog.push(['interstitial', Module.stiltsFrame]);
          return new Promise((done) => setTimeout(() => {
            const ctx = Module.SDL2 && Module.SDL2.audioContext;
            window.adLog.push(['gone', Module.stiltsFrame, ctx ? ctx.state : 'none', window.stiltsHost.reasons().join()]);
            done();
          }, 1500));
        },
        showRewarded() {
          window.adLog.push(['rewarded', Module.stiltsFrame]);
          return Promise.resolve(true);
        },
      };
    }),
  });
  try {
    await line(s, /^result: win level=1 /);
    const log = await s.page.evaluate(() => window.adLog);
    const shown = log.findIndex((e) => e[0] === 'interstitial');
    assert.ok(shown >= 0, 'the adapter showed the interstitial: ' + JSON.stringify(log));
    const gone = log[shown + 1];
    assert.equal(gone[0], 'gone');
    assert.ok(gone[1] - log[shown][1] <= 1, 'no game frame while the ad showed: ' + JSON.stringify(log));
    assert.notEqual(gone[2], 'running', 'silent while the ad showed');
    assert.equal(gone[3], 'ad');
    assert.deepEqual(await s.page.evaluate(() => window.stiltsHost.reasons()), []);
  } finally {
    await s.context.close();
  }
});
