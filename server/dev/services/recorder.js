// A recording proxy with scripted faults, for tests of the game's backend clients. Requests to
// /recorder/to/<path> are written to a log and then answered by the first scripted rule that
// matches them, or else forwarded to the target (an upstream base URL such as the loopback Parse
// Server's). Nothing of what passes is printed.
//
//   PUT    /recorder/target  {"url": "http://127.0.0.1:N/parse"}   (null: no target)
//   POST   /recorder/script  {"method", "path", "action", "status", "body", "text", "times"}
//   DELETE /recorder/script  forgets every rule
//   GET    /recorder/log     {"requests": [{method, path, query, headers, body}]}
//   DELETE /recorder/log     empties the log
//
// A rule matches a request whose method equals `method` (any when absent) and whose path starts
// with `path` (any when absent); it is used `times` times (1 by default, 0 for ever). Actions:
//   reply    answers `status` (200) with `body` as JSON, or `text` as an HTML page
//   stall    never answers (the client's time-out must end the request)
//   drop     closes the connection without an answer
//   forward-drop  hands the request to the target, then closes the connection without passing
//                 the answer on: the server did the work, the client never hears of it
//   forward  hands the request on (a rule that lets a few through before a fault)
//   delay    hands the request on after `ms` milliseconds (a slow network or server)
// An event stream (text/event-stream) that a forward or a delay hands on is passed on as it comes,
// and stays open until either side closes it.
//
// Started with --recorder-at-root, the server also proxies every path outside /recorder/ as it
// stands, with the request's own Host header kept: a client that signs its requests (a storage
// gateway's signature covers the host and the path) can be pointed at the proxy's address.
'use strict';

const http = require('node:http');
const { send, sendJson } = require('../router');

const ACTIONS = new Set(['reply', 'stall', 'drop', 'forward-drop', 'forward', 'delay']);

function register(router, context = {}) {
  const atRoot = Boolean(context.opts && context.opts.recorderAtRoot);
  let target = null;
  let rules = [];
  let log = [];
  const stalled = new Set();

  router.add('PUT', '/recorder/target', (req, res, ctx) => {
    const v = ctx.json();
    target = v && typeof v.url === 'string' ? new URL(v.url) : null;
    sendJson(res, 200, { target: target ? target.href : null });
  });

  router.post('/recorder/script', (req, res, ctx) => {
    const rule = ctx.json();
    const action = rule.action || 'reply';
    if (!ACTIONS.has(action)) {
      sendJson(res, 400, { error: `unknown action ${action}` });
      return;
    }
    rules.push({ ...rule, action, left: rule.times === undefined ? 1 : Number(rule.times) });
    sendJson(res, 200, { rules: rules.length });
  });

  router.add('DELETE', '/recorder/script', (req, res) => {
    rules = [];
    sendJson(res, 200, { rules: 0 });
  });

  router.get('/recorder/log', (req, res) => sendJson(res, 200, { requests: log }));

  router.add('DELETE', '/recorder/log', (req, res) => {
    log = [];
    for (const r of stalled) r.destroy();
    stalled.clear();
    sendJson(res, 200, { requests: 0 });
  });

  function takeRule(method, path) {
    for (const rule of rules) {
      if (rule.left === 0 && rule.times !== 0) continue;
      if (rule.method && rule.method.toUpperCase() !== method) continue;
      if (rule.path && !path.startsWith(rule.path)) continue;
      if (rule.times !== 0) rule.left -= 1;
      return rule;
    }
    return null;
  }

  function forward(req, ctx, path, search, onAnswer, onStream) {
    const base = target.pathname.replace(/\/$/, '');
    const headers = { ...req.headers };
    if (!atRoot) delete headers.host;
    headers['content-length'] = String(ctx.body.length);
    const up = http.request(
      {
        host: target.hostname,
        port: target.port,
        method: req.method,
        path: base + path + search,
        headers,
      },
      (answer) => {
        if (onStream && /^text\/event-stream/.test(answer.headers['content-type'] || '')) {
          onStream(answer, up);
          return;
        }
        const chunks = [];
        answer.on('data', (c) => chunks.push(c));
        answer.on('end', () => onAnswer(answer.statusCode, answer.headers, Buffer.concat(chunks)));
      },
    );
    up.on('error', () => onAnswer(502, { 'content-type': 'application/json' }, Buffer.from('{"error":"target unreachable"}')));
    up.end(ctx.body);
  }

  function proxy(req, res, ctx, path, rawPath) {
    const url = new URL(req.url, 'http://loopback');
    log.push({
      method: req.method,
      path,
      query: ctx.query,
      headers: req.headers,
      body: ctx.body.toString('utf8'),
    });
    const rule = takeRule(req.method, path);
    const action = rule ? rule.action : 'forward';
    if (action === 'reply') {
      if (rule.text !== undefined) {
        send(res, rule.status || 200, String(rule.text), { 'Content-Type': 'text/html' });
      } else {
        sendJson(res, rule.status || 200, rule.body === undefined ? {} : rule.body);
      }
      return;
    }
    if (action === 'stall') {
      stalled.add(req.socket);
      req.socket.on('close', () => stalled.delete(req.socket));
      return;
    }
    if (action === 'drop') {
      req.socket.destroy();
      return;
    }
    if (!target) {
      sendJson(res, 502, { error: 'no target' });
      return;
    }
    const stream = (answer, up) => {
      const h = { ...answer.headers };
      delete h['content-length'];
      delete h.connection;
      res.writeHead(answer.statusCode, h);
      answer.pipe(res);
      res.on('close', () => up.destroy());
    };
    const pass = () => forward(req, ctx, rawPath, url.search, (status, headers, body) => {
      if (action === 'forward-drop') {
        req.socket.destroy();
        return;
      }
      const h = { ...headers };
      delete h['transfer-encoding'];
      delete h.connection;
      h['content-length'] = String(body.length);
      res.writeHead(status, h);
      res.end(body);
    }, action === 'forward-drop' ? null : stream);
    if (action === 'delay') setTimeout(pass, Math.max(0, Number(rule.ms) || 0));
    else pass();
  }

  // Forwarded as it came, still escaped; logged and matched decoded.
  router.any('/recorder/to/*', (req, res, ctx) => {
    const raw = new URL(req.url, 'http://loopback').pathname.slice('/recorder/to'.length);
    proxy(req, res, ctx, '/' + ctx.params.rest, raw);
  });
  if (atRoot) {
    router.any('/*', (req, res, ctx) => {
      proxy(req, res, ctx, '/' + ctx.params.rest, new URL(req.url, 'http://loopback').pathname);
    });
  }
}

module.exports = { name: 'recorder', register };
