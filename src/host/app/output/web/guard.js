// Runs first: every error the page meets (a script's, a rejected promise, console.error, a
// resource that does not load) is kept on the body's data-errors, so a test reading the page
// sees them; data-ready is set once the model is drawn.
(function () {
  'use strict';
  var errors = [];
  function keep(text) {
    errors.push(String(text));
    document.documentElement.setAttribute('data-errors', errors.join(' | '));
  }
  var consoleError = console.error;
  console.error = function () {
    keep(Array.prototype.join.call(arguments, ' '));
    return consoleError.apply(console, arguments);
  };
  window.addEventListener('error', function (e) {
    keep(e.message || ('cannot load ' + ((e.target && (e.target.src || e.target.href)) || 'a resource')));
  }, true);
  window.addEventListener('unhandledrejection', function (e) { keep(e.reason); });
})();
