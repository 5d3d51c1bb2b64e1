// Claims the identities of its pair: equal for "TIE", lower for "RANKED_UP",
// higher for "RANKED_DOWN".
(function () {
    var priorities = { TIE: 50, RANKED_UP: 10, RANKED_DOWN: 20 };
    return {
        match_dso: function (manufacturer, model) {
            return priorities.hasOwnProperty(model) ? priorities[model] : -1;
        }
    };
})()
