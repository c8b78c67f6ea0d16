// Makes the site a static host can publish from the built program: every
// file but the page and its service worker gets a content-hashed name (cached
// for good), each text or binary file a brotli and a gzip copy beside it, the
// icons are cut from a picture the game drew, and the page, the worker and the
// manifest name this build's files.
//   node web/publish.js PROGRAM_DIR SITE_DIR PICTURE.png [BUILD_SALT]
// PROGRAM_DIR holds stilts.js, stilts.wasm and stilts.data, and may hold the
// build for WebAssembly SIMD beside them (stilts-simd.js, stilts-simd.wasm):
// then `names` and `sizes` name that build's program, the one a browser with
// SIMD loads, and `plain` the program every other browser loads in its place
// (the same keys, so the page and its worker take one or the other whole).
// PICTURE.png is a
// 540x960 frame of the game (stilts --headless --screenshot). BUILD_SALT
// changes every name as a new build would (the browser test uses it).
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');
const { decodePng, encodePng } = require('./png.js');

// What the page and its manifest say about the game, in both languages.
const NAME = 'stilts';
const DESCRIPTION = 'Walk on two columns of cubes: drag sideways to spread or close the legs, ' +
  'collect the pairs of your colour, pass walls between your legs and climb the finish.';
const THEME = '#101018';

// Files worth compressing (the icons are PNG already).
const COMPRESS = /\.(html|js|wasm|data|webmanifest|json|svg)$/;

function hashed(name, bytes, salt) {
  const h = crypto.createHash('sha256').update(salt).update(bytes).digest('hex').slice(0, 12);
  const ext = path.extname(name);
  return path.basename(name, ext) + '.' + h + ext;
}

// A square of the picture, scaled to size by averaging (box filter).
function icon(img, cx, cy, side, size) {
  const out = { width: size, height: size, data: Buffer.alloc(size * size * 4) };
  const x0 = cx - side / 2, y0 = cy - side / 2, step = side / size;
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const sum = [0, 0, 0];
      let n = 0;
      for (let sy = Math.floor(y0 + y * step); sy < Math.ceil(y0 + (y + 1) * step); ++sy) {
        for (let sx = Math.floor(x0 + x * step); sx < Math.ceil(x0 + (x + 1) * step); ++sx) {
          const px = Math.min(img.width - 1, Math.max(0, sx)), py = Math.min(img.height - 1, Math.max(0, sy));
          const i = (py * img.width + px) * 4;
          for (let k = 0; k < 3; ++k) sum[k] += img.data[i + k];
          ++n;
        }
      }
      for (let k = 0; k < 3; ++k) out.data[(y * size + x) * 4 + k] = Math.round(sum[k] / n);
      out.data[(y * size + x) * 4 + 3] = 255;
    }
  }
  return out;
}

function publish(programDir, siteDir, picture, salt = '') {
  fs.rmSync(siteDir, { recursive: true, force: true });
  fs.mkdirSync(siteDir, { recursive: true });
  const names = {};
  const sizes = {};
  const plain = { names: {}, sizes: {} };
  // Writes bytes under file's hashed name, listed as base in the site's lists
  // (or the plain build's).
  const put = (base, bytes, into = { names, sizes }, file = base) => {
    const name = hashed(file, bytes, salt);
    fs.writeFileSync(path.join(siteDir, name), bytes);
    into.names[base] = name;
    into.sizes[base] = bytes.length;
    return name;
  };
  const read = (f) => fs.readFileSync(path.join(programDir, f));
  const simd = fs.existsSync(path.join(programDir, 'stilts-simd.wasm'));
  for (const f of ['stilts.js', 'stilts.wasm']) {
    if (!simd) {
      put(f, read(f));
      continue;
    }
    // The key stays the program's own name; the file says which build it is.
    const alt = f.replace('stilts.', 'stilts-simd.');
    put(f, read(alt), { names, sizes }, alt);
    put(f, read(f), plain);
  }
  put('stilts.data', read('stilts.data'));

  // The icons: the character on its columns, from the game's own frame. The
  // maskable one shows more around it (launchers cut up to a fifth away).
  const img = decodePng(fs.readFileSync(picture));
  // (The start screen's hint sits below the character, its controls above.)
  const cx = img.width / 2, cy = img.height * 0.5, side = img.width * 0.62;
  const icons = [
    ['icon-192.png', cy, side, 192], ['icon-512.png', cy, side, 512],
    ['icon-maskable-512.png', cy - img.height * 0.03, side * 1.25, 512],
    ['apple-touch-icon.png', cy, side, 180], ['favicon.png', cy, side, 32],
  ];
  for (const [base, y, s, size] of icons) put(base, encodePng(icon(img, cx, y, s, size)));

  const manifest = {
    name: NAME,
    short_name: NAME,
    description: DESCRIPTION,
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'portrait',
    theme_color: THEME,
    background_color: THEME,
    lang: 'en',
    icons: [
      { src: names['icon-192.png'], sizes: '192x192', type: 'image/png', purpose: 'any' },
      { src: names['icon-512.png'], sizes: '512x512', type: 'image/png', purpose: 'any' },
      { src: names['icon-maskable-512.png'], sizes: '512x512', type: 'image/png', purpose: 'maskable' },
    ],
  };
  put('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 1)));

  // The build is named after everything it holds.
  const build = crypto.createHash('sha256').update(JSON.stringify([names, plain.names])).digest('hex')
    .slice(0, 12);
  const files = { build, names, sizes, plain };
  const here = path.dirname(__filename);
  const fill = (text) => text
    .replace(/__STILTS_FILES__/g, JSON.stringify(files))
    .replace(/__STILTS_DESCRIPTION__/g, DESCRIPTION)
    .replace(/__STILTS_THEME__/g, THEME)
    .replace(/__STILTS_(\w+?)_NAME__/g, (m, key) => {
      const base = { MANIFEST: 'manifest.webmanifest', ICON: 'favicon.png', APPLE: 'apple-touch-icon.png',
        CARD: 'icon-512.png' }[key];
      if (!base) throw new Error('publish: no file for ' + m);
      return names[base];
    });
  fs.writeFileSync(path.join(siteDir, 'index.html'), fill(fs.readFileSync(path.join(here, 'index.html'), 'utf8')));
  fs.writeFileSync(path.join(siteDir, 'sw.js'), fill(fs.readFileSync(path.join(here, 'sw.js'), 'utf8')));

  for (const f of fs.readdirSync(siteDir)) {
    if (!COMPRESS.test(f)) continue;
    const bytes = fs.readFileSync(path.join(siteDir, f));
    fs.writeFileSync(path.join(siteDir, f + '.br'), zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
        [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
      },
    }));
    fs.writeFileSync(path.join(siteDir, f + '.gz'), zlib.gzipSync(bytes, { level: 9 }));
  }
  return files;
}

module.exports = { publish };

if (require.main === module) {
  const [programDir, siteDir, picture, salt] = process.argv.slice(2);
  if (!programDir || !siteDir || !picture) {
    console.error('usage: node web/publish.js PROGRAM_DIR SITE_DIR PICTURE.png [BUILD_SALT]');
    process.exit(2);
  }
  try {
    const files = publish(programDir, siteDir, picture, salt || '');
    console.error('publish: build ' + files.build + ' in ' + siteDir);
  } catch (e) {
    console.error('publish: ' + e.message);
    process.exit(1);
  }
}
