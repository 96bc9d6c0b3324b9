// IP-geolocation services, one route per answer form the game reads:
//   /geoip/<mode>/<code>/country            the game's own look-up endpoint  {"country": code}
//   /geoip/<mode>/<code>/json.gp            geoplugin form  {"geoplugin_countryCode": code, ...}
//   /geoip/<mode>/<code>/json               ip-api form     {"countryCode": code, ...}
//   /geoip/<mode>/<code>/ipgeo?apiKey=K     ipgeolocation form {"country_code2": code, ...};
//                                           401 unless K is 32 lower-case hexadecimal characters
//   /geoip/<mode>/<code>/custom?field=NAME  {NAME: code}
// The mode chooses how it answers: "ok"; "slow" (ok after ?delayMs=, default 3000); "hang" (never);
// "notjson" (an HTML page); "missing" (JSON without the member); "error" (500, the member
// present all the same); "number" (the member holds 42). GET /geoip/log lists the paths asked, in
// order; DELETE /geoip/log empties it.
'use strict';

const { send, sendJson } = require('../router');

const forms = {
  country: () => 'country',
  'json.gp': () => 'geoplugin_countryCode',
  json: () => 'countryCode',
  ipgeo: () => 'country_code2',
  custom: (query) => String(query.field || 'country'),
};

function register(router) {
  let log = [];

  router.get('/geoip/log', (req, res) => sendJson(res, 200, log));
  router.add('DELETE', '/geoip/log', (req, res) => {
    log = [];
    sendJson(res, 200, {});
  });

  router.get('/geoip/:mode/:code/:form', (req, res, ctx) => {
    const { mode, code, form } = ctx.params;
    log.push(ctx.path);
    const memberOf = forms[form];
    if (!memberOf) {
      sendJson(res, 404, { error: 'no such form' });
      return;
    }
    if (form === 'ipgeo' && !/^[0-9a-f]{32}$/.test(String(ctx.query.apiKey || ''))) {
      sendJson(res, 401, { message: 'Provided API key is not valid.' });
      return;
    }
    const member = memberOf(ctx.query);
    const body = { ip: '127.0.0.1', city: 'Riyadh', [member]: code };
    switch (mode) {
      case 'ok':
        sendJson(res, 200, body);
        return;
      case 'slow': {
        const ms = Math.min(Math.max(Number(ctx.query.delayMs) || 3000, 0), 60000);
        const timer = setTimeout(() => sendJson(res, 200, body), ms);
        res.on('close', () => clearTimeout(timer));
        return;
      }
      case 'hang':
        return;
      case 'notjson':
        send(res, 200, '<html><body>rate limited</body></html>', { 'Content-Type': 'text/html' });
        return;
      case 'missing':
        delete body[member];
        sendJson(res, 200, body);
        return;
      case 'error':
        sendJson(res, 500, body);
        return;
      case 'number':
        sendJson(res, 200, { ...body, [member]: 42 });
        return;
      default:
        sendJson(res, 400, { error: `unknown mode ${mode}` });
    }
  });
}

module.exports = { name: 'geoip', register };
