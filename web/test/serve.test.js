// web/serve.js under good and hostile requests, over raw sockets so nothing
// cleans a request up on its way: it answers each with a plain status, never
// a file outside its folder, and keeps serving.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const net = require('net');
const path = require('path');
const zlib = require('zlib');
const { serve, accepted } = require('../serve.js');

let dir, root, server, port;
const SECRET = 'outside-the-site-' + process.pid;

test.before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'stilts-serve-'));
  root = path.join(dir, 'site');
  fs.mkdirSync(path.join(root, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'secret.txt'), SECRET);
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>x</title>');
  const js = Buffer.from('console.log("hello");\n'.repeat(50));
  fs.writeFileSync(path.join(root, 'stilts.0123456789ab.js'), js);
  fs.writeFileSync(path.join(root, 'stilts.0123456789ab.js.br'), zlib.brotliCompressSync(js));
  fs.writeFileSync(path.join(root, 'stilts.0123456789ab.js.gz'), zlib.gzipSync(js));
  fs.writeFileSync(path.join(root, 'game.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  fs.writeFileSync(path.join(root, 'sub', 'a b.txt'), 'spaced');
  fs.symlinkSync(path.join(dir, 'secret.txt'), path.join(root, 'link.txt'));
  server = await serve(root, 0);
  port = server.address().port;
});

test.after(() => {
  if (server) server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Sends raw bytes, returns everything the server sent before it closed. The
// server answers or closes every request; one it leaves open (or a machine so
// busy it cannot answer in a minute) fails, rather than pass as "closed
// without a word".
function raw(bytes) {
  return new Promise((done, fail) => {
    const chunks = [];
    const s = net.connect(port, '127.0.0.1', () => s.write(bytes));
    const timer = setTimeout(() => {
      s.destroy();
      fail(new Error('no answer and not closed in 60 s: ' + JSON.stringify(String(bytes).slice(0, 60))));
    }, 60000);
    s.on('data', (d) => chunks.push(d));
    s.on('error', () => {});
    s.on('close', () => {
      clearTimeout(timer);
      done(Buffer.concat(chunks));
    });
  });
}

function parse(buf) {
  const text = buf.toString('latin1');
  const end = text.indexOf('\r\n\r\n');
  const head = end < 0 ? text : text.slice(0, end);
  const lines = head.split('\r\n');
  const status = Number((/^HTTP\/1\.[01] (\d{3})/.exec(lines[0]) || [])[1]);
  const headers = {};
  for (const l of lines.slice(1)) {
    const i = l.indexOf(':');
    if (i > 0) headers[l.slice(0, i).toLowerCase()] = l.slice(i + 1).trim();
  }
  return { status, headers, body: end < 0 ? Buffer.alloc(0) : buf.subarray(Buffer.byteLength(text.slice(0, end + 4), 'latin1')) };
}

async function get(target, headers = {}, method = 'GET') {
  const lines = [method + ' ' + target + ' HTTP/1.1', 'Host: x', 'Connection: close'];
  for (const [k, v] of Object.entries(headers)) lines.push(k + ': ' + v);
  return parse(await raw(lines.join('\r\n') + '\r\n\r\n'));
}

test('serves the site: types, the accepted precompressed copy, validators and caching', async () => {
  const page = await get('/');
  assert.equal(page.status, 200);
  assert.match(page.headers['content-type'], /^text\/html/);
  assert.equal(page.headers['cache-control'], 'no-cache');
  assert.ok(page.headers.etag && page.headers['last-modified']);

  const cases = [
    { accept: 'gzip, deflate, br', encoding: 'br' },
    { accept: 'br;q=0, gzip', encoding: 'gzip' },
    { accept: 'gzip;q=0.5, br;q=0.1', encoding: 'br' },
    { accept: '*', encoding: 'br' },
    { accept: '*, br;q=0', encoding: 'gzip' },
    { accept: 'identity', encoding: undefined },
    { accept: undefined, encoding: undefined },
  ];
  const plainJs = fs.readFileSync(path.join(root, 'stilts.0123456789ab.js'));
  const tags = new Set();
  for (const c of cases) {
    const r = await get('/stilts.0123456789ab.js', c.accept === undefined ? {} : { 'Accept-Encoding': c.accept });
    assert.equal(r.status, 200, c.accept);
    assert.equal(r.headers['content-encoding'], c.encoding, c.accept);
    assert.match(r.headers['content-type'], /^text\/javascript/);
    assert.equal(r.headers['cache-control'], 'public, max-age=31536000, immutable');
    assert.equal(r.headers.vary, 'Accept-Encoding');
    const body = c.encoding === 'br' ? zlib.brotliDecompressSync(r.body)
      : c.encoding === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
    assert.deepEqual(body, plainJs, c.accept);
    tags.add(r.headers.etag + ' ' + c.encoding);
    // The same copy again, with its validator: 304, no body.
    const again = await get('/stilts.0123456789ab.js', Object.assign(
      c.accept === undefined ? {} : { 'Accept-Encoding': c.accept }, { 'If-None-Match': r.headers.etag }));
    assert.equal(again.status, 304, c.accept);
    assert.equal(again.body.length, 0);
  }
  assert.equal(new Set([...tags].map((t) => t.split(' ')[0])).size, 3, 'one validator per copy');

  const since = await get('/', { 'If-Modified-Since': page.headers['last-modified'] });
  assert.equal(since.status, 304);
  const wasm = await get('/game.wasm', {}, 'HEAD');
  assert.equal(wasm.status, 200);
  assert.equal(wasm.headers['content-type'], 'application/wasm');
  assert.equal(wasm.headers['content-length'], '8');
  assert.equal(wasm.body.length, 0, 'HEAD has no body');
  const spaced = await get('/sub/a%20b.txt?x=1');
  assert.equal(spaced.status, 200);
  assert.equal(spaced.body.toString(), 'spaced');
});

test('hostile requests get 400, 404 or 405 and the server keeps serving', async () => {
  const targets = [
    '/%00', '/index.html%00', '/%00/../index.html', '/..', '/../secret.txt', '/%2e%2e/secret.txt',
    '/%2E%2E%2Fsecret.txt', '/sub/../../secret.txt', '/sub/%2e%2e/%2e%2e/secret.txt', '/..%5csecret.txt',
    '/%5c..%5csecret.txt', '/.%2e/secret.txt', '/%ZZ', '/%', '/%E0%A4%A', '/%C0%AE%C0%AE/secret.txt',
    '/%FF%FE', '//etc/passwd', '/./index.html', '/sub/./a%20b.txt', '*', 'index.html',
    'http://evil.example/../secret.txt', '/%0d%0aSet-Cookie:%20x=1', '/\u00ff', '/nope', '/sub/',
    '/' + 'a'.repeat(8000), '/' + '%41'.repeat(3000), '/?' + 'q'.repeat(10000),
  ];
  const requests = [];
  for (const t of targets) requests.push({ what: t, bytes: 'GET ' + t + ' HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' });
  for (const m of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'TRACE', 'CONNECT', 'PATCH', 'PROPFIND', 'FOO']) {
    requests.push({ what: m, bytes: m + ' /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc' });
  }
  const garbage = [
    'GARBAGE\r\n\r\n', 'GET\r\n\r\n', 'GET / HTTP/9.9\r\n\r\n', 'GET / HTTP/1.1\r\nHost x\r\n\r\n',
    'GET / HTTP/1.1\r\n' + 'X-Big: ' + 'b'.repeat(64 * 1024) + '\r\n\r\n',
    'GET / HTTP/1.1\r\n' + Array.from({ length: 3000 }, (_, i) => 'X-' + i + ': v').join('\r\n') + '\r\n\r\n',
    'GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n',
    'GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n', '\x00\x01\x02\x03\r\n\r\n',
    'GET /\x00 HTTP/1.1\r\n\r\n', 'GET / HTTP/1.1\r\nHost: \x00\r\n\r\n',
  ];
  for (const g of garbage) requests.push({ what: JSON.stringify(g.slice(0, 40)), bytes: g });
  // Random bytes and random paths: a few hundred in all.
  let seed = 12345;
  const rnd = () => (seed = (seed * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
  for (let i = 0; i < 200; ++i) {
    const len = 1 + Math.floor(rnd() * 40);
    let p = '/';
    for (let k = 0; k < len; ++k) {
      const pick = rnd();
      p += pick < 0.2 ? '%' + Math.floor(rnd() * 256).toString(16).padStart(2, '0')
        : pick < 0.3 ? '../' : pick < 0.35 ? '%' : String.fromCharCode(33 + Math.floor(rnd() * 94));
    }
    requests.push({ what: p, bytes: 'GET ' + p + ' HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' });
    const junk = Buffer.from(Array.from({ length: 1 + Math.floor(rnd() * 200) }, () => Math.floor(rnd() * 256)));
    requests.push({ what: 'bytes ' + i, bytes: junk });
  }
  assert.ok(requests.length >= 400, 'a few hundred requests');

  // Some at once, as a crowd would send them.
  for (let i = 0; i < requests.length; i += 25) {
    const replies = await Promise.all(requests.slice(i, i + 25).map((r) => raw(r.bytes)));
    replies.forEach((buf, k) => {
      const r = requests[i + k];
      assert.ok(!buf.toString('latin1').includes(SECRET), 'a file outside the site leaked to ' + r.what);
      if (buf.length === 0) return;  // closed without a word (bytes that are not HTTP at all)
      const { status } = parse(buf);
      if (/^(\/sub\/\.\/|\/\.\/)/.test(r.what)) return assert.equal(status, 400, r.what);
      assert.ok([200, 400, 404, 405].includes(status), r.what + ': status ' + status);
      // (Node's parser refuses a method it does not know, FOO, as a bad request.)
      if (/^[A-Z]+$/.test(r.what) && r.what !== 'FOO') assert.equal(status, 405, r.what);
    });
  }
  for (const t of ['/%00', '/../secret.txt', '/%2e%2e/secret.txt', '/%ZZ', '/..%2flink.txt']) {
    assert.equal((await get(t)).status, 400, t);
  }
  assert.equal((await get('/nope')).status, 404);
  assert.equal((await get('/link.txt')).status, 404, 'a link out of the site is not followed');
  assert.equal((await get('//etc/passwd')).status, 404, 'a doubled slash stays inside the site');
  const post = await get('/', {}, 'POST');
  assert.equal(post.status, 405);
  assert.equal(post.headers.allow, 'GET, HEAD');
  const big = parse(await raw('GET / HTTP/1.1\r\nHost: x\r\nX-Big: ' + 'b'.repeat(64 * 1024) + '\r\n\r\n'));
  assert.equal(big.status, 400);

  // Still up and right.
  const page = await get('/');
  assert.equal(page.status, 200);
  assert.match(page.body.toString(), /doctype/);
});

test('Accept-Encoding is read with its weights', () => {
  const cases = [
    ['br', ['br'], ['gzip']],
    ['gzip;q=0.8, br;q=0', ['gzip'], ['br']],
    ['*;q=0.1', ['br', 'gzip'], []],
    ['*, gzip;q=0', ['br'], ['gzip']],
    ['BR , GZIP', ['br', 'gzip'], []],
    ['', [], ['br', 'gzip']],
    ['br;q=abc', ['br'], ['gzip']],  // a weight it cannot read leaves the name taken
  ];
  for (const [header, yes, no] of cases) {
    const takes = accepted(header);
    for (const e of yes) assert.ok(takes(e), header + ' takes ' + e);
    for (const e of no) assert.ok(!takes(e), header + ' refuses ' + e);
  }
});
