// The network-time page: any reply whose Date header carries the server's time. /time/ answers
// with the real Date; /time/at?date=TEXT sends TEXT as the Date header (a chosen time, or a
// malformed one); /time/none sends no Date header at all.
'use strict';

const { send } = require('../router');

function register(router) {
  router.get('/time/', (req, res) => {
    send(res, 200, '');
  });

  router.get('/time/at', (req, res, ctx) => {
    send(res, 200, '', { Date: String(ctx.query.date || '') });
  });

  router.get('/time/none', (req, res) => {
    res.sendDate = false;
    send(res, 200, '');
  });
}

module.exports = { name: 'time', register };
