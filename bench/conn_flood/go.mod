module conn_flood

go 1.19
