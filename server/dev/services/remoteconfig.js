// Remote configuration: one text per key, fetched whole by the game. The entries start from the
// JSON file named by VENDRIX_DEV_REMOTE_CONFIG (an object of key -> text), or empty, and tests
// replace them with PUT.
'use strict';

const fs = require('node:fs');
const { sendJson } = require('../router');

function initialEntries() {
  const file = process.env.VENDRIX_DEV_REMOTE_CONFIG;
  if (!file) return {};
  try {
    const value = JSON.parse(fs.readFileSync(file, 'utf8'));
    return validEntries(value) ? value : {};
  } catch (e) {
    process.stderr.write(`remoteconfig: cannot read ${file}: ${e.message}\n`);
    return {};
  }
}

// Every value is a text, as the service keeps them; the game decodes it.
function validEntries(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) &&
    Object.values(value).every((v) => typeof v === 'string');
}

function register(router) {
  let entries = initialEntries();
  let fetches = 0;

  router.get('/remoteconfig/fetch', (req, res) => {
    fetches += 1;
    const state = Object.keys(entries).length ? 'UPDATE' : 'NO_TEMPLATE';
    sendJson(res, 200, { entries, state });
  });

  router.add('PUT', '/remoteconfig/entries', (req, res, ctx) => {
    let value;
    try {
      value = JSON.parse(ctx.body.toString('utf8'));
    } catch (e) {
      sendJson(res, 400, { error: 'body must be JSON' });
      return;
    }
    if (!validEntries(value)) {
      sendJson(res, 400, { error: 'body must be an object of key -> text' });
      return;
    }
    entries = value;
    sendJson(res, 200, { count: Object.keys(entries).length });
  });

  router.get('/remoteconfig/stats', (req, res) => {
    sendJson(res, 200, { fetches });
  });
}

module.exports = { name: 'remoteconfig', register };
