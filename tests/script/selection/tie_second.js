// The pair of tie_first.js, with the ranks the other way round.
(function () {
    var priorities = { TIE: 50, RANKED_UP: 20, RANKED_DOWN: 10 };
    return {
        match_dso: function (manufacturer, model) {
            return priorities.hasOwnProperty(model) ? priorities[model] : -1;
        }
    };
})()
