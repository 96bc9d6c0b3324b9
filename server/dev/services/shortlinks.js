// The short-link service in the form of the public dynamic-links REST API:
// POST /shortlinks/v1/shortLinks?key=K {"longDynamicLink": L} answers {"shortLink": S}, S being
// L's domain part (everything before "?") followed by "/" and a new path of 8 letters and digits.
// K must be 39 letters, digits, "_" or "-" (else 400); L must be an http(s) address with a
// "link" parameter (else 400). The same long link gets the same short one while the process
// lives. GET /shortlinks/l/<path> redirects (302) to the deep link of that path (with ?d=1 it
// answers {"longDynamicLink"} instead, the preview's source); GET /shortlinks/stats counts the
// shortening requests answered with a short link.
'use strict';

const crypto = require('node:crypto');
const { sendJson, send } = require('../router');

const KEY = /^[A-Za-z0-9_-]{39}$/;
const PATH = /^[A-Za-z0-9]{8}$/;

function register(router) {
  const byPath = new Map(); // path -> long link
  const byLong = new Map(); // long link -> short link
  let made = 0;

  const refuse = (res, message) =>
    sendJson(res, 400, { error: { code: 400, message, status: 'INVALID_ARGUMENT' } });

  router.post('/shortlinks/v1/shortLinks', (req, res, ctx) => {
    if (!KEY.test(String(ctx.query.key || ''))) return refuse(res, 'API key not valid');
    let body;
    try {
      body = ctx.json();
    } catch (e) {
      return refuse(res, 'body is not JSON');
    }
    const long = body && typeof body.longDynamicLink === 'string' ? body.longDynamicLink : '';
    let parsed;
    try {
      parsed = new URL(long);
    } catch (e) {
      return refuse(res, 'longDynamicLink is not an address');
    }
    if (!/^https?:$/.test(parsed.protocol) || !parsed.searchParams.get('link'))
      return refuse(res, 'longDynamicLink has no link');
    let short = byLong.get(long);
    if (!short) {
      let path;
      do path = crypto.randomBytes(16).toString('base64').replace(/[^A-Za-z0-9]/g, '').slice(0, 8);
      while (path.length < 8 || byPath.has(path));
      byPath.set(path, long);
      short = long.slice(0, long.indexOf('?')).replace(/\/+$/, '') + '/' + path;
      byLong.set(long, short);
    }
    made++;
    sendJson(res, 200, { shortLink: short, previewLink: short + '?d=1' });
  });

  router.get('/shortlinks/l/:path', (req, res, ctx) => {
    const long = PATH.test(ctx.params.path) ? byPath.get(ctx.params.path) : undefined;
    if (!long) return sendJson(res, 404, { error: 'not found' });
    if (ctx.query.d === '1') return sendJson(res, 200, { longDynamicLink: long });
    send(res, 302, '', { Location: new URL(long).searchParams.get('link') });
  });

  router.get('/shortlinks/stats', (req, res) => sendJson(res, 200, { shortened: made }));
}

module.exports = { name: 'shortlinks', register };
