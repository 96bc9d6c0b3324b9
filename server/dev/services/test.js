// Routes for testing the game's HTTP client: echo, chosen status codes, slow and silent answers,
// chosen response headers and redirects. Everything lives under /test/.
'use strict';

const zlib = require('node:zlib');
const { send, sendJson } = require('../router');

const encoders = {
  gzip: (b) => zlib.gzipSync(b, { level: 9 }),
  deflate: (b) => zlib.deflateSync(b, { level: 9 }),
  br: (b) => zlib.brotliCompressSync(b),
};

// Sends the body compressed as `encoding` asks (gzip, deflate, br), or as it is.
function sendEncoded(res, body, encoding) {
  const encode = encoders[encoding];
  if (!encode) {
    send(res, 200, body, { 'Content-Type': 'application/json' });
    return;
  }
  send(res, 200, encode(Buffer.from(body)), {
    'Content-Type': 'application/json',
    'Content-Encoding': encoding,
  });
}

const TINY_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64');

function register(router) {
  // What arrived: method, path, query, headers (lower-case names) and the body as text.
  router.any('/test/echo', (req, res, ctx) => {
    sendJson(res, 200, {
      method: req.method,
      path: ctx.path,
      query: ctx.query,
      headers: req.headers,
      body: ctx.body.toString('utf8'),
    });
  });

  router.any('/test/status/:code', (req, res, ctx) => {
    const code = Number(ctx.params.code);
    if (!Number.isInteger(code) || code < 200 || code > 599) {
      sendJson(res, 400, { error: 'status must be 200..599' });
      return;
    }
    send(res, code, `status ${code}`);
  });

  // A small PNG picture (one red pixel), answered with ?status=N (200 by default): a picture that
  // comes with an error status, for the clients that must check both. Any name below
  // /test/picture/ gets the same picture (downloads by file name).
  const picture = (req, res, ctx) => {
    const code = Number(ctx.query.status || 200);
    send(res, Number.isInteger(code) && code >= 200 && code <= 599 ? code : 200, TINY_PNG, {
      'Content-Type': 'image/png',
    });
  };
  router.get('/test/picture', picture);
  router.get('/test/picture/*', picture);

  // Answers after the given milliseconds (at most a minute).
  router.get('/test/delay/:ms', (req, res, ctx) => {
    const ms = Math.min(Math.max(Number(ctx.params.ms) || 0, 0), 60000);
    const timer = setTimeout(() => send(res, 200, `waited ${ms}`), ms);
    res.on('close', () => clearTimeout(timer));
  });

  // A body in pieces: "piece 1\n" ... "piece N\n", one every `ms` milliseconds (count at most 100).
  router.get('/test/drip', (req, res, ctx) => {
    const count = Math.min(Math.max(Number(ctx.query.count) || 1, 1), 100);
    const ms = Math.min(Math.max(Number(ctx.query.ms) || 0, 0), 10000);
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    let n = 0;
    const timer = setInterval(() => {
      res.write(`piece ${++n}\n`);
      if (n === count) {
        clearInterval(timer);
        res.end();
      }
    }, ms);
    res.on('close', () => clearInterval(timer));
  });

  // Accepts the request and never answers; the client's time-out must end it.
  router.get('/test/hang', () => {});

  // Every query parameter becomes a response header.
  router.get('/test/headers', (req, res, ctx) => {
    send(res, 200, 'headers', ctx.query);
  });

  // A remote-configuration reply of exactly `bytes` bytes, one long padding entry, sent with
  // the chosen `encoding`: a small gzip answer that unpacks to megabytes, or a plain huge body.
  router.get('/test/large', (req, res, ctx) => {
    const head = '{"entries":{"pad":"';
    const tail = '"}}';
    const bytes = Math.min(Math.max(Number(ctx.query.bytes) || 0, head.length + tail.length),
      64 * 1024 * 1024);
    const body = head + '0'.repeat(bytes - head.length - tail.length) + tail;
    sendEncoded(res, body, ctx.query.encoding);
  });

  // A remote-configuration reply with one entry nested `depth` arrays deep.
  router.get('/test/nested', (req, res, ctx) => {
    const depth = Math.min(Math.max(Number(ctx.query.depth) || 1, 1), 1000000);
    sendEncoded(res, '{"entries":{"deep":' + '['.repeat(depth) + ']'.repeat(depth) + '}}',
      ctx.query.encoding);
  });

  // A hostile event stream for the realtime-database listener. POST /test/sse/script
  // {"events": [{"event": name, "data": text}]} sets what every later GET /test/sse/<path>
  // streams, in order, each data text sent as it stands (it need not be JSON); the stream then
  // stays open with a keep-alive every second.
  let sseEvents = [];
  router.post('/test/sse/script', (req, res, ctx) => {
    let body;
    try {
      body = ctx.json();
    } catch (e) {
      body = null;
    }
    const events = body && Array.isArray(body.events) ? body.events : null;
    if (!events || !events.every((e) => e && typeof e.event === 'string' && typeof e.data === 'string')) {
      sendJson(res, 400, { error: 'events must be a list of {event, data} texts' });
      return;
    }
    sseEvents = events;
    sendJson(res, 200, { events: events.length });
  });
  router.get('/test/sse/*', (req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
    for (const e of sseEvents) res.write(`event: ${e.event}\ndata: ${e.data.replace(/\n/g, ' ')}\n\n`);
    const timer = setInterval(() => res.write('event: keep-alive\ndata: null\n\n'), 1000);
    res.on('close', () => clearInterval(timer));
  });

  router.get('/test/redirect', (req, res, ctx) => {
    send(res, 302, '', { Location: ctx.query.to || '/test/echo' });
  });
}

module.exports = { name: 'test', register };
