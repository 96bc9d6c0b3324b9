// A small request router for the loopback services: each service module adds its routes here.
// Paths are patterns with ":name" segments ("/test/status/:code"); a route may answer any method
// with "*". The body is read whole before the handler runs (up to a limit), except for routes
// added with { stream: true }, which read the request themselves.
'use strict';

const MAX_BODY_BYTES = 64 * 1024 * 1024;

function compile(pattern) {
  const names = [];
  const source = pattern
    .split('/')
    .map((seg) => {
      if (seg.startsWith(':')) {
        names.push(seg.slice(1));
        return '([^/]+)';
      }
      if (seg === '*') {
        names.push('rest');
        return '(.*)';
      }
      return seg.replace(/[.+?^${}()|[\]\\]/g, '\\$&');
    })
    .join('/');
  return { regex: new RegExp('^' + source + '$'), names };
}

function send(res, status, body, headers = {}) {
  const data = body === undefined || body === null ? '' : body;
  const buf = Buffer.isBuffer(data) ? data : Buffer.from(String(data));
  const h = { 'Content-Length': buf.length, ...headers };
  if (!Object.keys(h).some((k) => k.toLowerCase() === 'content-type')) {
    h['Content-Type'] = 'text/plain; charset=utf-8';
  }
  res.writeHead(status, h);
  res.end(buf);
}

function sendJson(res, status, value, headers = {}) {
  send(res, status, JSON.stringify(value), { 'Content-Type': 'application/json', ...headers });
}

class Router {
  constructor() {
    this.routes = [];
  }

  add(method, pattern, handler, options = {}) {
    this.routes.push({ method: method.toUpperCase(), ...compile(pattern), handler, options });
  }

  get(pattern, handler, options) {
    this.add('GET', pattern, handler, options);
  }

  post(pattern, handler, options) {
    this.add('POST', pattern, handler, options);
  }

  any(pattern, handler, options) {
    this.add('*', pattern, handler, options);
  }

  match(method, path) {
    let pathMatched = false;
    for (const route of this.routes) {
      const m = route.regex.exec(path);
      if (!m) continue;
      pathMatched = true;
      if (route.method !== '*' && route.method !== method) continue;
      const params = {};
      route.names.forEach((name, i) => {
        params[name] = decodeURIComponent(m[i + 1]);
      });
      return { route, params };
    }
    return { route: null, pathMatched };
  }

  handle(req, res) {
    let url, found;
    try {
      url = new URL(req.url, 'http://loopback');
      found = this.match(req.method, url.pathname);
    } catch (e) {
      // A malformed address (a bad %-escape) is the client's fault and must not stop the server.
      sendJson(res, 400, { error: 'malformed path' });
      return;
    }
    const { route, params, pathMatched } = found;
    if (!route) {
      sendJson(res, pathMatched ? 405 : 404, { error: pathMatched ? 'method not allowed' : 'not found' });
      return;
    }
    const ctx = {
      params,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      searchParams: url.searchParams,
      body: Buffer.alloc(0),
      json() {
        return JSON.parse(this.body.toString('utf8'));
      },
    };
    const run = () => {
      try {
        const r = route.handler(req, res, ctx);
        if (r && typeof r.catch === 'function') r.catch((e) => fail(res, e));
      } catch (e) {
        fail(res, e);
      }
    };
    if (route.options.stream) {
      run();
      return;
    }
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > MAX_BODY_BYTES) {
        sendJson(res, 413, { error: 'body too large' });
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => {
      if (size > MAX_BODY_BYTES) return;
      ctx.body = Buffer.concat(chunks);
      run();
    });
  }
}

function fail(res, e) {
  process.stderr.write(`dev server: handler failed: ${e && e.stack ? e.stack : e}\n`);
  if (!res.headersSent) sendJson(res, 500, { error: 'internal error' });
  else res.destroy();
}

module.exports = { Router, send, sendJson };
