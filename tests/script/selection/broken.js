// Does not compile: every selection logs it and goes on.
(function () {
    return { match_dso: function (manufacturer, model { return 1000; } };
})()
