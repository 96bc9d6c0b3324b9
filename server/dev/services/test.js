// Routes for testing the game's HTTP client: echo, chosen status codes, slow and silent answers,
// chosen response headers and redirects. Everything lives under /test/.
'use strict';

const { send, sendJson } = require('../router');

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

  // Answers after the given milliseconds (at most a minute).
  router.get('/test/delay/:ms', (req, res, ctx) => {
    const ms = Math.min(Math.max(Number(ctx.params.ms) || 0, 0), 60000);
    const timer = setTimeout(() => send(res, 200, `waited ${ms}`), ms);
    res.on('close', () => clearTimeout(timer));
  });

  // Accepts the request and never answers; the client's time-out must end it.
  router.get('/test/hang', () => {});

  // Every query parameter becomes a response header.
  router.get('/test/headers', (req, res, ctx) => {
    send(res, 200, 'headers', ctx.query);
  });

  router.get('/test/redirect', (req, res, ctx) => {
    send(res, 302, '', { Location: ctx.query.to || '/test/echo' });
  });
}

module.exports = { name: 'test', register };
