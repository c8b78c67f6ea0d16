// A small static file server for the browser build, serving one folder as a
// static host should serve the site (see README: "In a phone's browser"):
// the precompressed copy the request accepts (NAME.br, NAME.gz), validators
// and 304s, long immutable caching for content-hashed names and none for the
// page and its worker, and a plain 400/404/405 for anything else. Node's own
// modules only.
//   node web/serve.js FOLDER [PORT [HOST]]   (PORT 0 picks a free one)
// Prints "serving http://HOST:PORT/" once it listens.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain; charset=utf-8',
};
// Names web/publish.js gives: NAME.<12 hex digits>.EXT never change their bytes.
const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];
const MAX_HEADER_BYTES = 16 * 1024;

// The encodings a request accepts, from Accept-Encoding with its q-values.
function accepted(header) {
  const ok = new Set(), refused = new Set();
  let star = false;
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    let q = 1;
    for (const p of params) {
      const m = /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p);
      if (m) q = Number(m[1]);
    }
    if (!(q > 0)) refused.add(name);
    else if (name === '*') star = true;
    else ok.add(name);
  }
  return (enc) => ok.has(enc) || (star && !refused.has(enc));
}

// The file a request path names inside root, or a status to answer with.
function resolve(root, url) {
  if (typeof url !== 'string' || url[0] !== '/') return { status: 400 };
  const raw = url.split('?')[0].split('#')[0];
  let rel;
  try {
    rel = decodeURIComponent(raw);
  } catch (e) {
    return { status: 400 };
  }
  // No NULs or control characters, no backslashes, no dot segments.
  if (/[\x00-\x1f\x7f\\]/.test(rel)) return { status: 400 };
  const parts = rel.split('/');
  if (parts.some((p) => p === '..' || p === '.')) return { status: 400 };
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(root, rel);
  if (file !== root && !file.startsWith(root + path.sep)) return { status: 400 };
  return { file };
}

function plain(res, status, text, extra = {}) {
  const body = Buffer.from(text + '\n');
  res.writeHead(status, Object.assign({
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': body.length,
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
  }, extra));
  res.end(res.req && res.req.method === 'HEAD' ? undefined : body);
}

// A regular file inside root (a link out of the site counts as missing).
function statFile(root, file) {
  return new Promise((done) => fs.realpath(file, (err, real) => {
    if (err || (real !== root && !real.startsWith(root + path.sep))) return done(null);
    fs.stat(real, (err2, st) => done(err2 || !st.isFile() ? null : st));
  }));
}

async function answer(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD')
    return plain(res, 405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
  const where = resolve(root, req.url);
  if (where.status) return plain(res, where.status, 'bad address');
  const st = await statFile(root, where.file);
  if (!st) return plain(res, 404, 'not found');
  // The precompressed copy the browser takes, if there is one.
  const takes = accepted(req.headers['accept-encoding']);
  let send = where.file, sendSt = st, encoding = null;
  for (const [enc, ext] of ENCODINGS) {
    if (!takes(enc)) continue;
    const copy = await statFile(root, where.file + ext);
    if (copy) {
      send = where.file + ext;
      sendSt = copy;
      encoding = enc;
      break;
    }
  }
  const tag = '"' + sendSt.size.toString(16) + '-' + Math.floor(sendSt.mtimeMs).toString(16) +
    (encoding ? '-' + encoding : '') + '"';
  const modified = new Date(Math.floor(st.mtimeMs / 1000) * 1000).toUTCString();
  const name = path.basename(where.file);
  const headers = {
    'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
    'Cache-Control': HASHED.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
    ETag: tag,
    'Last-Modified': modified,
    Vary: 'Accept-Encoding',
    'X-Content-Type-Options': 'nosniff',
  };
  if (encoding) headers['Content-Encoding'] = encoding;
  // The worker may control the whole site.
  if (name === 'sw.js') headers['Service-Worker-Allowed'] = '/';
  const match = req.headers['if-none-match'];
  const since = Date.parse(req.headers['if-modified-since'] || '');
  const fresh = match !== undefined
    ? match.split(',').some((t) => t.trim() === tag || t.trim() === 'W/' + tag || t.trim() === '*')
    : !Number.isNaN(since) && Math.floor(st.mtimeMs / 1000) * 1000 <= since;
  if (fresh) {
    res.writeHead(304, headers);
    return res.end();
  }
  headers['Content-Length'] = sendSt.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') return res.end();
  const stream = fs.createReadStream(send);
  stream.on('error', () => res.destroy());
  stream.pipe(res);
}

function serve(root, port, host = '127.0.0.1') {
  root = fs.realpathSync(path.resolve(root));
  const server = http.createServer({ maxHeaderSize: MAX_HEADER_BYTES }, (req, res) => {
    answer(root, req, res).catch(() => {
      if (!res.headersSent) plain(res, 500, 'server error');
      else res.destroy();
    });
  });
  // Requests Node cannot even parse (bad request lines, huge headers): a
  // plain 400, and the connection closes; the server goes on.
  server.on('clientError', (err, socket) => {
    if (!socket.writable || err.code === 'ECONNRESET') return socket.destroy();
    const why = err.code === 'HPE_HEADER_OVERFLOW' ? 'request headers too large' : 'bad request';
    socket.end('HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: ' +
      (why.length + 1) + '\r\nConnection: close\r\n\r\n' + why + '\n');
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

module.exports = { serve, accepted, resolve };

if (require.main === module) {
  const root = process.argv[2];
  const port = Number(process.argv[3] || 8080);
  const host = process.argv[4] || '127.0.0.1';
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error('serve: ' + (root || '(no folder)') + ' has no index.html; build with ./run.sh --web');
    process.exit(2);
  }
  serve(root, port, host).then(
    (s) => console.log('serving http://' + host + ':' + s.address().port + '/'),
    (e) => {
      console.error('serve: ' + e.message);
      process.exit(1);
    });
}
