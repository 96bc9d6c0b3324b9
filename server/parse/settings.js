// Settings of the cloud code, filled by start.js from the server's configuration file before the
// cloud code loads. The values here are the defaults.
'use strict';

module.exports = {
  push: {
    // Pushes one player may get within the window, whoever sends them.
    perRecipient: 5,
    windowSeconds: 3600,
    // Characters of the sender's name a push shows, and of the announcement it carries.
    maxNameLength: 24,
    maxTextLength: 80,
  },
  // The account service that signs the players in: its identity-toolkit base address (the part
  // before "/v1/accounts:lookup"), an API key when it wants one, and how long a look-up may take.
  // Without an address no ID token resolves, so no player may write.
  accounts: {
    url: '',
    apiKey: '',
    timeoutMs: 5000,
    // Resolved tokens kept at most, each until it expires.
    cacheEntries: 10000,
  },
  // Bounds of what a row may hold.
  rows: {
    // The level list's length: a row's level is the next level to play, 1 to levels + 1.
    levels: 310,
    // Coins, hints, spins and stars.
    maxCount: 10000000,
    maxFriends: 5000,
  },
};
