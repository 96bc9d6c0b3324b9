// Trivia: the did-you-know facts of the map items, the document the game fetches from its
// "triviaUrl" setting. GET /trivia/triv.json answers the JSON file named by VENDRIX_DEV_TRIVIA, or
// else the copy the game ships (assets/trivia/triv.json), read afresh on each request;
// GET /trivia/stats counts the documents served.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { send, sendJson } = require('../router');

function documentPath() {
  return process.env.VENDRIX_DEV_TRIVIA ||
    path.join(__dirname, '..', '..', '..', 'assets', 'trivia', 'triv.json');
}

function register(router) {
  let served = 0;

  router.get('/trivia/triv.json', (req, res) => {
    let text;
    try {
      text = fs.readFileSync(documentPath(), 'utf8');
    } catch (e) {
      sendJson(res, 404, { error: 'no trivia document' });
      return;
    }
    served += 1;
    send(res, 200, text, { 'Content-Type': 'application/json; charset=utf-8' });
  });

  router.get('/trivia/stats', (req, res) => {
    sendJson(res, 200, { served });
  });
}

module.exports = { name: 'trivia', register };
