// The routes the game uses, and nothing else: the player classes under /classes, the game's cloud
// functions and the health check. Parse's system routes (users, sessions, installations, roles,
// files, schemas, batch, config, push, ...) and its system classes are closed to the public keys;
// only a request with the master key (the server's own set-up, the tests' checks) reaches them.
'use strict';

const crypto = require('node:crypto');

const FUNCTIONS = ['getFriends', 'QZ_sendPushToUser', 'QZ_sendPushToFriends'];

function sameSecret(given, expected) {
  const a = crypto.createHash('sha256').update(String(given)).digest();
  const b = crypto.createHash('sha256').update(String(expected)).digest();
  return crypto.timingSafeEqual(a, b);
}

function gate(masterKey, classes) {
  const open = new RegExp(
    `^/(?:classes/(?:${classes.join('|')})(?:/[A-Za-z0-9]+)?|functions/(?:${FUNCTIONS.join('|')})|health)/?$`,
  );
  return (req, res, next) => {
    if (open.test(req.path)) return next();
    const key = req.headers['x-parse-master-key'];
    if (typeof key === 'string' && key !== '' && sameSecret(key, masterKey)) return next();
    res.status(403).json({ code: 119, error: 'This route is closed.' });
  };
}

module.exports = { gate, FUNCTIONS };
