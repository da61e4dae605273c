// Counts the uptime display up once a second from the seconds the server rendered.
(function () {
  'use strict';

  function pad(n) {
    return n < 10 ? '0' + n : String(n);
  }

  function format(total) {
    var hours = Math.floor(total / 3600);
    var minutes = Math.floor(total / 60) % 60;
    var seconds = total % 60;
    return pad(hours) + ':' + pad(minutes) + ':' + pad(seconds);
  }

  function start() {
    var el = document.getElementById('uptime-timer');
    if (!el) return;
    var seconds = parseInt(el.getAttribute('data-start-seconds'), 10);
    if (isNaN(seconds)) seconds = 0;
    setInterval(function () {
      seconds += 1;
      el.textContent = format(seconds);
    }, 1000);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
